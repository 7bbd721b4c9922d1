// Figures of the real launcher's loopback server under the attacks of a hostile
// local program: requests answered after a descriptor storm, threads and memory
// under many idle connections and unfinished heads, and 431 answers that arrive.
// launcher_attack_bench [launcher binary], so that two builds can be compared.
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

#include "launcherproc.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

constexpr int stormConnections = 1100;
constexpr size_t connectBatch = 100;
constexpr int retries = 7;
constexpr int idleConnections = 2000;
constexpr int unfinishedHeads = 1500;
constexpr size_t unfinishedSize = 60 * 1024;
constexpr int oversized = 2500;
constexpr size_t oversizedHead = 256 * 1024;

// Up to count connections, made a batch at a time: each batch is given a moment
// to be taken before the next, as a program holding connections would.
std::vector<int> openMany(int port, int count) {
  std::vector<int> fds;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int begun = 0; begun < count;) {
    std::vector<pollfd> batch;
    for (; begun < count && batch.size() < connectBatch; ++begun) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) return fds;
      ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fds.push_back(fd);
      batch.push_back({fd, POLLOUT, 0});
    }
    for (auto end = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < end;) {
      if (::poll(batch.data(), batch.size(), 100) < 0) break;
      if (std::all_of(batch.begin(), batch.end(), [](const pollfd& p) { return p.revents != 0; })) break;
    }
  }
  return fds;
}

void closeAll(std::vector<int>& fds) {
  for (int fd : fds) ::close(fd);
  fds.clear();
}

struct usage {
  long threads, rssKb;
};
usage measure(pid_t pid) { return {procStatus(pid, "Threads"), procStatus(pid, "VmRSS")}; }

bool answered(int port) {
  received r = exchangeOnce(port, getRequest(port, "/boot-state"), 3s);
  return r.bytes.starts_with("HTTP/1.1 200");
}

// Idle connections beyond a descriptor limit, then closed; how many later requests are answered.
void storm(const std::string& binary, const std::string& display, bool justAboveInUse) {
  launcherProcess run;
  if (!run.start(binary, display)) return (void)std::printf("the launcher did not start\n");
  run.settle();
  rlim_t limit = justAboveInUse ? openDescriptors(run.pid) + 64 : 1024;
  rlimit low{limit, limit};
  ::prlimit(run.pid, RLIMIT_NOFILE, &low, nullptr);
  std::vector<int> fds = openMany(run.port, stormConnections);
  std::this_thread::sleep_for(3s);
  closeAll(fds);
  std::this_thread::sleep_for(1s);
  int ok = 0;
  for (int i = 0; i < retries; ++i) {
    ok += answered(run.port);
    std::this_thread::sleep_for(500ms);
  }
  std::printf("storm of %d idle connections, descriptor limit %4llu: %d of %d later requests answered%s\n",
              stormConnections, static_cast<unsigned long long>(limit), ok, retries,
              run.alive() ? "" : " (process gone)");
}

void holding(const char* what, const std::string& binary, const std::string& display, int count,
             size_t headBytes) {
  launcherProcess run;
  if (!run.start(binary, display)) return (void)std::printf("the launcher did not start\n");
  run.settle();
  usage before = measure(run.pid);
  std::vector<int> fds = openMany(run.port, count);
  if (headBytes) {
    std::string head = "GET / HTTP/1.1\r\nX-Filler: " + std::string(headBytes, 'f');
    for (int fd : fds) {
      int flags = ::fcntl(fd, F_GETFL);
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 2000) > 0) ::send(fd, head.data(), head.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  }
  std::this_thread::sleep_for(3s);
  usage held = measure(run.pid);
  bool served = answered(run.port);
  closeAll(fds);
  std::this_thread::sleep_for(2s);
  usage after = measure(run.pid);
  std::printf("%d %s: threads %ld -> %ld -> %ld, VmRSS %ld -> %ld -> %ld kB (before, held, closed); "
              "a request meanwhile %s\n",
              count, what, before.threads, held.threads, after.threads, before.rssKb, held.rssKb, after.rssKb,
              served ? "answered" : "not answered");
}

// Oversized heads one after another: how many clients read the 431 and then the
// end of the answer in order, rather than a reset.
void oversizedHeads(const std::string& binary, const std::string& display) {
  launcherProcess run;
  if (!run.start(binary, display)) return (void)std::printf("the launcher did not start\n");
  std::string head = "GET / HTTP/1.1\r\nHost: " + ownHost(run.port) + "\r\nX-Filler: " +
                     std::string(oversizedHead, 'f') + "\r\n\r\n";
  int whole = 0, resetAfter = 0, resetBefore = 0;
  for (int i = 0; i < oversized; ++i) {
    received r = exchangeOnce(run.port, head, 5s);
    bool got = r.bytes.starts_with("HTTP/1.1 431");
    whole += got && r.ended;
    resetAfter += got && r.reset;
    resetBefore += !got && r.reset;
  }
  std::printf("%d heads of %zu KiB: %d read the 431 and its end in order, %d the 431 then a reset, %d only a reset\n",
              oversized, oversizedHead / 1024, whole, resetAfter, resetBefore);
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = argc > 1 ? argv[1] : DM_LAUNCHER;
  rlimit own{};
  ::getrlimit(RLIMIT_NOFILE, &own);
  own.rlim_cur = own.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &own);
  std::signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  xServer x;
  std::printf("launcher: %s\n", binary.c_str());
  storm(binary, x.name(), false);
  storm(binary, x.name(), true);
  holding("idle connections", binary, x.name(), idleConnections, 0);
  holding("unfinished 60 KiB heads", binary, x.name(), unfinishedHeads, unfinishedSize);
  oversizedHeads(binary, x.name());
}
