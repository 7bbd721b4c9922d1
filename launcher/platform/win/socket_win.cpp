// Loopback TCP on Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "../socket.h"

namespace drevmoor {

constexpr int backlog = 128;

std::optional<listener> listenFirstFree(int first, int count) {
  static std::once_flag started;
  std::call_once(started, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
  for (int port = first; port < first + count; ++port) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) continue;
    // Without this another program could bind the same port beside us.
    BOOL on = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(s, backlog) == 0)
      return listener{static_cast<socketHandle>(s), port};
    ::closesocket(s);
  }
  return std::nullopt;
}

socketHandle acceptOne(socketHandle listening) {
  SOCKET s = ::accept(static_cast<SOCKET>(listening), nullptr, nullptr);
  return s == INVALID_SOCKET ? noSocket : static_cast<socketHandle>(s);
}

long receive(socketHandle s, char* buffer, size_t size) {
  return ::recv(static_cast<SOCKET>(s), buffer, static_cast<int>(size), 0);
}

bool sendAll(socketHandle s, const char* data, size_t size) {
  while (size > 0) {
    int n = ::send(static_cast<SOCKET>(s), data, static_cast<int>(size < (1u << 30) ? size : (1u << 30)), 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void shutdownSocket(socketHandle s) { ::shutdown(static_cast<SOCKET>(s), SD_BOTH); }

void wakeListener(const listener& on) {
  // A blocked accept() returns for a connection of our own.
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(on.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::closesocket(s);
}

void closeSocket(socketHandle s) { ::closesocket(static_cast<SOCKET>(s)); }

}  // namespace drevmoor
