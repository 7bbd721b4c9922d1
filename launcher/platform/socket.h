// The few TCP calls the local server needs, over the platform's sockets. All
// sockets handed out are non-blocking; the server waits for them together.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace drevmoor {

using socketHandle = std::intptr_t;
constexpr socketHandle noSocket = -1;

// What receive and sendSome return besides a count of bytes.
constexpr long socketFailed = -1;
constexpr long socketNotReady = -2;  // nothing to do until the socket is ready again

struct listener {
  socketHandle socket;
  int port;
};

// The first port of first, first + 1, ... first + count - 1 that can be bound on
// 127.0.0.1 and listened on. The bind is exclusive: no other socket may share
// the port while this one holds it.
std::optional<listener> listenFirstFree(int first, int count);

struct accepted {
  socketHandle socket = noSocket;
  int error = 0;  // the platform's error code when accepting failed; 0 when none was waiting
};
accepted acceptOne(socketHandle listening);

// Bytes received; 0 at the end of the stream, socketFailed or socketNotReady.
long receive(socketHandle s, char* buffer, size_t size);
// Bytes sent (at least one), socketFailed or socketNotReady.
long sendSome(socketHandle s, const char* data, size_t size);
// Ends the sending direction; the peer reads the end of the stream after what was sent.
void finishSending(socketHandle s);

struct socketWait {
  socketHandle socket;
  bool read = false, write = false;
  bool ready = false;  // set when the socket can be read, written, or has failed
};
// Waits until one of the sockets is ready or limit has passed.
void waitForSockets(std::vector<socketWait>& sockets, std::chrono::milliseconds limit);

// Makes the listener ready for a waiter on the loopback port: not every
// platform lets a listening socket be woken any other way.
void wakeListener(const listener& on);
void closeSocket(socketHandle s);

}  // namespace drevmoor
