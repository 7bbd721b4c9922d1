// Loopback TCP on POSIX sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "../socket.h"

namespace drevmoor {

constexpr int backlog = 128;

std::optional<listener> listenFirstFree(int first, int count) {
  for (int port = first; port < first + count; ++port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

socketHandle acceptOne(socketHandle listening) {
  for (;;) {
    int fd = ::accept4(static_cast<int>(listening), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != EINTR && errno != ECONNABORTED) return noSocket;
  }
}

long receive(socketHandle s, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::recv(static_cast<int>(s), buffer, size, 0);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool sendAll(socketHandle s, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(static_cast<int>(s), data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void shutdownSocket(socketHandle s) { ::shutdown(static_cast<int>(s), SHUT_RDWR); }

void wakeListener(const listener& on) {
  ::shutdown(static_cast<int>(on.socket), SHUT_RDWR);
}

void closeSocket(socketHandle s) { ::close(static_cast<int>(s)); }

}  // namespace drevmoor
