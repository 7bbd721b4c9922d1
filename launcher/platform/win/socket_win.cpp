// Loopback TCP on Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "../socket.h"

namespace drevmoor {

constexpr int backlog = 128;

namespace {

void setNonBlocking(SOCKET s) {
  u_long on = 1;
  ::ioctlsocket(s, FIONBIO, &on);
}

}  // namespace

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
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(s, backlog) == 0) {
      setNonBlocking(s);
      return listener{static_cast<socketHandle>(s), port};
    }
    ::closesocket(s);
  }
  return std::nullopt;
}

accepted acceptOne(socketHandle listening) {
  for (;;) {
    SOCKET s = ::accept(static_cast<SOCKET>(listening), nullptr, nullptr);
    if (s != INVALID_SOCKET) {
      setNonBlocking(s);
      return {static_cast<socketHandle>(s), 0};
    }
    int error = WSAGetLastError();
    // A connection reset while it waited is simply gone.
    if (error == WSAECONNRESET || error == WSAEINTR) continue;
    return {noSocket, error == WSAEWOULDBLOCK ? 0 : error};
  }
}

long receive(socketHandle s, char* buffer, size_t size) {
  int n = ::recv(static_cast<SOCKET>(s), buffer, static_cast<int>(size < (1u << 30) ? size : (1u << 30)), 0);
  if (n >= 0) return n;
  return WSAGetLastError() == WSAEWOULDBLOCK ? socketNotReady : socketFailed;
}

long sendSome(socketHandle s, const char* data, size_t size) {
  int n = ::send(static_cast<SOCKET>(s), data, static_cast<int>(size < (1u << 30) ? size : (1u << 30)), 0);
  if (n > 0) return n;
  return n < 0 && WSAGetLastError() == WSAEWOULDBLOCK ? socketNotReady : socketFailed;
}

void finishSending(socketHandle s) { ::shutdown(static_cast<SOCKET>(s), SD_SEND); }

void waitForSockets(std::vector<socketWait>& sockets, std::chrono::milliseconds limit) {
  std::vector<WSAPOLLFD> polled;
  polled.reserve(sockets.size());
  // Only the normal-data flags: WSAPoll refuses some of the others.
  for (const socketWait& w : sockets)
    polled.push_back({static_cast<SOCKET>(w.socket),
                      static_cast<SHORT>((w.read ? POLLRDNORM : 0) | (w.write ? POLLWRNORM : 0)), 0});
  if (::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), static_cast<INT>(limit.count())) <= 0) return;
  for (size_t i = 0; i < sockets.size(); ++i) sockets[i].ready = polled[i].revents != 0;
}

void wakeListener(const listener& on) {
  // A connection of our own makes the listener readable. Not waited for: with
  // a full backlog it would hang, and the server looks again within a second.
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  setNonBlocking(s);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(on.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::closesocket(s);
}

void closeSocket(socketHandle s) { ::closesocket(static_cast<SOCKET>(s)); }

}  // namespace drevmoor
