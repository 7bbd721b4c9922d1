// The few TCP calls the local server needs, over the platform's sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace drevmoor {

using socketHandle = std::intptr_t;
constexpr socketHandle noSocket = -1;

struct listener {
  socketHandle socket;
  int port;
};

// The first port of first, first + 1, ... first + count - 1 that can be bound on
// 127.0.0.1 and listened on. The bind is exclusive: no other socket may share
// the port while this one holds it.
std::optional<listener> listenFirstFree(int first, int count);

// A connected socket, or noSocket once the listener is shut down.
socketHandle acceptOne(socketHandle listening);
// Bytes received; 0 at the end of the stream, negative on failure.
long receive(socketHandle s, char* buffer, size_t size);
bool sendAll(socketHandle s, const char* data, size_t size);
// Wakes any thread blocked on a connected socket; the socket stays open.
void shutdownSocket(socketHandle s);
// Wakes a thread blocked in acceptOne on the loopback port: not every
// platform lets a listening socket be woken any other way.
void wakeListener(const listener& on);
void closeSocket(socketHandle s);

}  // namespace drevmoor
