// The real launcher as a process of its own on an X server of its own, with a
// small saved document in force, and the raw loopback clients that probe it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "fixtures.h"

namespace testing_support {

// Newer than any built-in document, so the launcher serves it and the window
// shows a still page instead of the running game.
constexpr const char* quietVersion = "v999999";

template <class F>
bool waitUntil(F condition, std::chrono::milliseconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    if (condition()) return true;
  return condition();
}

// An Xvfb on the first free display number.
struct xServer {
  int number = 90;
  pid_t pid = 0;
  xServer() {
    auto taken = [](int n) {
      return std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
             std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n));
    };
    while (taken(number)) ++number;
    pid = spawn({"Xvfb", name(), "-screen", "0", "1280x720x24", "-nolisten", "tcp"});
    waitUntil([&] { return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)); },
              std::chrono::seconds(10));
  }
  ~xServer() {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
  std::string name() const { return ":" + std::to_string(number); }
};

// A field of /proc/PID/status as a number ("Threads", "VmRSS" in kB), -1 if absent.
inline long procStatus(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return -1;
}

inline size_t openDescriptors(pid_t pid) {
  std::error_code ignored;
  auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored);
  return static_cast<size_t>(std::distance(it, std::filesystem::directory_iterator()));
}

// The loopback port the process listens on, 0 while it listens on none.
inline int listeningPort(pid_t pid) {
  std::set<std::string> inodes;
  std::error_code ignored;
  for (auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
    if (target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
  }
  std::ifstream table("/proc/" + std::to_string(pid) + "/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (state == "0A" && local.starts_with("0100007F:") && inodes.count(inode))
      return std::stoi(local.substr(9), nullptr, 16);
  }
  return 0;
}

// The launcher binary started with LOCALAPPDATA in a fresh folder, what it
// writes to standard error kept in a file.
struct launcherProcess {
  tempDir dir;
  std::string folder = dir / "appdata/Drevmoor";
  std::string errors = dir / "stderr.txt";
  pid_t pid = 0;
  int port = 0;

  launcherProcess() {
    std::filesystem::create_directories(folder);
    spit(folder + "/game.html", documentFor(quietVersion, 0, "quiet"));
  }
  // Starts binary and waits until it listens; false if it never does.
  bool start(const std::string& binary, const std::string& display, std::vector<std::string> env = {}) {
    for (std::string e : std::vector<std::string>{"DISPLAY=" + display,
                                                  "LOCALAPPDATA=" + dir.path.string() + "/appdata",
                                                  "HOME=" + dir.path.string(), "XDG_RUNTIME_DIR=" + dir.path.string(),
                                                  "NO_AT_BRIDGE=1", "GDK_BACKEND=x11", "PATH=/usr/bin:/bin"})
      env.push_back(e);
    std::vector<char*> argv{const_cast<char*>(binary.c_str()), nullptr}, envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid > 0 && waitUntil([&] { return (port = listeningPort(pid)) != 0; }, std::chrono::seconds(60));
  }
  // Waits until the window's page has loaded: threads and memory stop changing.
  void settle() {
    long threads = -1, rss = -1;
    int steady = 0;
    waitUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(450));
      long t = procStatus(pid, "Threads"), r = procStatus(pid, "VmRSS");
      steady = t == threads && std::abs(r - rss) < 1024 ? steady + 1 : 0;
      threads = t, rss = r;
      return steady >= 4;
    }, std::chrono::seconds(60));
  }
  bool alive() { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
  ~launcherProcess() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// A connected loopback socket (blocking), or -1 when none is made within limit.
inline int connectTo(int port, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int error = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
  if (error == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    socklen_t size = sizeof error;
    error = ::poll(&p, 1, static_cast<int>(limit.count())) == 1 ? 0 : ETIMEDOUT;
    if (!error) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
  }
  if (error) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

inline bool sendText(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// What a connection brought in until the peer ended it or limit passed.
struct received {
  std::string bytes;
  bool ended = false;  // the peer closed in order
  bool reset = false;  // the peer reset the connection
};

inline received readUntilEnd(int fd, std::chrono::milliseconds limit) {
  received r;
  auto end = std::chrono::steady_clock::now() + limit;
  char buffer[16384];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return r;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) r.bytes.append(buffer, static_cast<size_t>(n));
    else {
      (n == 0 ? r.ended : r.reset) = true;
      return r;
    }
  }
}

// The host and port the launcher's own page names.
inline std::string ownHost(int port) { return "127.0.0.1:" + std::to_string(port); }

// One request on a connection of its own; the whole answer, or what came before the limit.
inline received exchangeOnce(int port, const std::string& request,
                             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  int fd = connectTo(port);
  if (fd < 0) return {};
  sendText(fd, request);
  received r = readUntilEnd(fd, limit);
  ::close(fd);
  return r;
}

inline std::string getRequest(int port, const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: " + ownHost(port) + "\r\nConnection: close\r\n\r\n";
}

}  // namespace testing_support
