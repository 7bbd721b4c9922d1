// Start-up figures of the real launcher (process start to the boot page's
// first request and to the game's first request, on an X server of its own)
// and the time to serve "/" over loopback.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/server.h"
#include "core/startup.h"
#include "embed/game.h"

using namespace drevmoor;
using namespace std::chrono;

namespace {

// Five rounds in all; the first starts without a web view profile and is left out of the medians,
// so four warm rounds are ranked.
constexpr int rounds = 5;

long long nowNs() { return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count(); }

// The launcher itself, reporting on stdout when the boot page and the game
// are first asked for, counted from the moment the parent spawned it.
int child(long long spawnedNs) {
  // Each flag lets its line print only for the first request of that path, and the lock keeps the
  // flags and the printed lines from interleaving between calls.
  bool boot = false, game = false;
  std::mutex mu;
  auto watch = [&](std::string_view target) {
    // The query string is cut off, so "/boot?x=1" counts as "/boot".
    std::string_view path = target.substr(0, target.find('?'));
    std::lock_guard lock(mu);
    // Milliseconds are counted from the parent's steady_clock reading, which the child receives on
    // its command line.
    double ms = (nowNs() - spawnedNs) / 1e6;
    if (path == "/boot" && !boot) {
      boot = true;
      std::printf("boot %.1f\n", ms);
    } else if (path == "/" && !game) {
      game = true;
      std::printf("game %.1f\n", ms);
      std::fflush(stdout);
      // The game's first request ends the child: a detached thread waits 300 ms, then _Exit quits
      // without running destructors, so the parent's read on the pipe ends and the round finishes.
      std::thread([] {
        std::this_thread::sleep_for(300ms);
        std::_Exit(0);
      }).detach();
    }
    std::fflush(stdout);
  };
  // watch is handed to launch as its request hook; launch's result becomes the child's exit status
  // through main's _Exit.
  return launch({"", "", embeddedGame(), appDataFolder(), watch});
}

// Arguments and environment are taken by value so that data() gives the writable char pointers
// posix_spawnp needs; out, when given, becomes the child's stdout.
pid_t spawn(std::vector<std::string> args, std::vector<std::string> env, int out = -1) {
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  pid_t pid = 0;
  // posix_spawnp looks argv[0] up on PATH, which is how "Xvfb" is found.
  posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void startupFigures(const char* self) {
  // Display numbers start at 90 and step past any whose X socket already exists; if :90 is taken,
  // :91 is used.
  int display = 90;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display))) ++display;
  std::string name = ":" + std::to_string(display);
  pid_t x = spawn({"Xvfb", name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, {});
  // Waits up to 100 × 100 ms, 10 s in all, for Xvfb's socket to appear.
  for (int i = 0; i < 100 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display)); ++i)
    std::this_thread::sleep_for(100ms);

  // One folder per benchmark process serves as LOCALAPPDATA and HOME for every round, so only
  // round 1 starts without a profile; it is removed at the end.
  std::string folder = (std::filesystem::temp_directory_path() / ("dmbench-" + std::to_string(::getpid()))).string();
  std::printf("launcher start-up, %d rounds (the first with a new web view profile):\n", rounds);
  std::printf("%8s %22s %22s\n", "round", "to /boot request (ms)", "to / request (ms)");
  std::vector<double> boots, games;
  for (int round = 1; round <= rounds; ++round) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    long long t0 = nowNs();
    // The child is this same binary in --child mode, given t0 and a small environment aimed at the
    // private X server, with the pipe's write end as its stdout.
    pid_t pid = spawn({self, "--child", std::to_string(t0)},
                      {"DISPLAY=" + name, "LOCALAPPDATA=" + folder, "HOME=" + folder, "NO_AT_BRIDGE=1",
                       "GDK_BACKEND=x11", "PATH=/usr/bin:/bin"},
                      pipeFds[1]);
    ::close(pipeFds[1]);
    // The parent's write end is closed first, so read returns 0 once the child exits rather than
    // waiting forever.
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(pid, nullptr, 0);
    double boot = -1, game = -1;
    // If a line is missing, its value stays -1 and that round prints -1.
    std::sscanf(out.c_str(), "boot %lf\ngame %lf", &boot, &game);
    std::printf("%8d %22.1f %22.1f\n", round, boot, game);
    if (round > 1) boots.push_back(boot), games.push_back(game);
  }
  std::sort(boots.begin(), boots.end());
  std::sort(games.begin(), games.end());
  // With four warm values, index 2 picks the upper of the two middle ones.
  std::printf("%8s %22.1f %22.1f\n", "median", boots[boots.size() / 2], games[games.size() / 2]);
  std::printf("(warm rounds; the game document is %zu bytes)\n\n", embeddedGame().size());
  std::filesystem::remove_all(folder);
  ::kill(x, SIGTERM);
  ::waitpid(x, nullptr, 0);
}

// One keep-alive client fetching "/" again and again.
void ServeDocument(benchmark::State& state) {
  // Argument 0 serves the built-in game document; any other value serves that many 'd' bytes, here
  // 16 MiB.
  std::string doc = state.range(0) ? std::string(static_cast<size_t>(state.range(0)), 'd')
                                   : std::string(embeddedGame());
  gameStore store{std::make_shared<const std::string>(doc)};
  std::optional<listener> on = listenFirstFree(firstPort, portCount);
  if (!on) {
    state.SkipWithError("no free port");
    return;
  }
  httpServer server(*on, store);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(on->port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(on->port) + "\r\n\r\n";
  // The expected head is built only for its length: want is head plus document, and the bytes
  // received are counted, never compared.
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                     std::to_string(doc.size()) + "\r\nCache-Control: no-store\r\n\r\n";
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    ::send(fd, request.data(), request.size(), 0);
    size_t want = head.size() + doc.size(), got = 0;
    // Reading until the whole reply has arrived makes each iteration time one complete keep-alive
    // response.
    while (got < want) {
      ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) {
        state.SkipWithError("connection lost");
        break;
      }
      got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  // Throughput counts document bytes only, not the head.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
// Wall time is measured, since the serving is done outside the benchmark's own thread.
BENCHMARK(ServeDocument)->ArgName("bytes")->Arg(0)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The --child form runs the launcher and exits with its status, skipping the figures and
  // benchmarks.
  if (argc == 3 && std::string(argv[1]) == "--child") std::_Exit(child(std::stoll(argv[2])));
  startupFigures(argv[0]);
  std::printf("time to serve \"/\" (bytes:0 is the built-in game document):\n");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
