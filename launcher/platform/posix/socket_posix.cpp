// Loopback TCP on POSIX sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "../socket.h"

namespace drevmoor {

constexpr int backlog = 128;

std::optional<listener> listenFirstFree(int first, int count) {
  for (int port = first; port < first + count; ++port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    // On Linux this lets a restarted launcher take its port back from connections
    // still in TIME_WAIT, yet never binds beside a socket that is listening; the
    // option that shares a listening port (SO_REUSEPORT) is never set.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, backlog) == 0)
      return listener{fd, port};
    ::close(fd);
  }
  return std::nullopt;
}

accepted acceptOne(socketHandle listening) {
  for (;;) {
    int fd = ::accept4(static_cast<int>(listening), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) return {fd, 0};
    // A connection reset while it waited is simply gone.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return {noSocket, errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno};
  }
}

long receive(socketHandle s, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::recv(static_cast<int>(s), buffer, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return socketNotReady;
    if (errno != EINTR) return socketFailed;
  }
}

long sendSome(socketHandle s, const char* data, size_t size) {
  for (;;) {
    ssize_t n = ::send(static_cast<int>(s), data, size, MSG_NOSIGNAL);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return socketNotReady;
    if (n == 0 || errno != EINTR) return socketFailed;
  }
}

void finishSending(socketHandle s) { ::shutdown(static_cast<int>(s), SHUT_WR); }

void waitForSockets(std::vector<socketWait>& sockets, std::chrono::milliseconds limit) {
  std::vector<pollfd> polled;
  polled.reserve(sockets.size());
  for (const socketWait& w : sockets)
    polled.push_back({static_cast<int>(w.socket),
                      static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
  if (::poll(polled.data(), polled.size(), static_cast<int>(limit.count())) <= 0) return;
  for (size_t i = 0; i < sockets.size(); ++i) sockets[i].ready = polled[i].revents != 0;
}

void wakeListener(const listener& on) {
  // A shut-down listening socket reads as hung up.
  ::shutdown(static_cast<int>(on.socket), SHUT_RDWR);
}

void closeSocket(socketHandle s) { ::close(static_cast<int>(s)); }

}  // namespace drevmoor
