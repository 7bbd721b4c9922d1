// The transport, the only place that knows Boost.Beast: one io_context on one thread runs every socket and the
// hub, so the hub needs no locks; password hashing runs on a small pool and posts its answers back.
#include "net.h"

#include <utility>  // before Asio: its 1.74 headers use std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <optional>
#include <unordered_map>

#include "../hub/hub.h"
#include "../log.h"

namespace dmserver {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// The WebSocket handshake must finish within handshakeTimeout, through the stream's timeout option
// set in start. shutdownGrace is how long stop waits for close frames before it stops the
// io_context anyway.
constexpr auto handshakeTimeout = std::chrono::seconds(10);
constexpr auto shutdownGrace = std::chrono::seconds(3);
// Limits both the header and the body of one HTTP request, in bytes. A larger request makes
// async_read fail, and the connection is then shut.
constexpr std::size_t requestLimit = 8192;
// The number of pool threads that run Worker jobs away from the io thread.
constexpr int hashThreads = 2;
// An upgrade request on any other path gets a 404 and is not upgraded.
constexpr const char* wsPath = "/ws";

class Server;

// Owns one upgraded connection. Its handlers hold shared_ptrs to it, while Server keeps only a
// weak_ptr, so the object lives until its last pending handler has completed after finish.
class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(beast::tcp_stream&& stream, Server& server, std::string cid);
  void start(http::request<http::string_body> request);
  void push(const Bytes& message);
  void closeGracefully();

 private:
  // One frame waiting to go out. message is null for ping and close, and only text entries count
  // toward queuedTexts and queuedBytes.
  struct Out {
    enum Kind { text, ping, close } kind;
    Bytes message;
  };
  void read();
  void enqueue(Out out);
  void write();
  void tick();
  void abort(std::string_view why);
  void finish();

  websocket::stream<beast::tcp_stream> ws;
  Server& server;
  std::string cid;
  beast::flat_buffer buffer;
  // While writing is true, the front entry is the frame in flight; it is popped only in write's
  // completion handler.
  std::deque<Out> queue;
  // These are the totals of the text entries in queue, the one in flight included; push checks
  // them against the settings limits.
  std::size_t queuedBytes = 0;
  std::size_t queuedTexts = 0;
  bool writing = false;
  // closing stops new texts and pings from being queued. finished is set once, when the session
  // has been reported gone.
  bool closing = false;
  bool finished = false;
  asio::steady_timer timer;
  // heard is the last time any frame arrived; nextPing is when tick next queues a ping.
  Clock::time_point heard, nextPing;
};

// The hub's Outbox (send) and Worker (run). Apart from the work functions running on the pool,
// every member is used only on the io thread.
class Server final : public Outbox, public Worker {
 public:
  // acceptor, signals and grace all take io, which is declared before them and so is constructed
  // first. The hub gets *this twice, once as Outbox and once as Worker.
  Server(const Settings& settings, Store& store, const Site& site)
      : settings(settings), site(site), acceptor(io), signals(io, SIGTERM, SIGINT), pool(hashThreads),
        hub(settings, store, *this, *this), grace(io) {}

  // A malformed bind address returns false without a log line; a failure at any later step is
  // logged. The logged port comes from local_endpoint, so port 0 logs the port the system chose.
  bool listen() {
    beast::error_code ec;
    tcp::endpoint at(asio::ip::make_address(settings.bind, ec), settings.port);
    if (ec) return false;
    acceptor.open(at.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(at, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      logLine("error listen " + ec.message());
      return false;
    }
    logLine("listening address=" + settings.bind + " port=" + std::to_string(acceptor.local_endpoint().port()));
    return true;
  }

  // Blocks on the calling thread until io.stop is called by stop or gone. pool.stop lets queued
  // jobs that have not started go unrun, and answers posted to the stopped io are never delivered.
  void run() {
    accept();
    signals.async_wait([this](beast::error_code ec, int) {
      if (!ec) stop();
    });
    io.run();
    pool.stop();
    pool.join();
    logLine("stopped");
  }

  // A cid that is unknown, or whose session is already destroyed, is ignored.
  void send(const std::string& cid, const Bytes& message) override {
    auto it = sessions.find(cid);
    if (it == sessions.end()) return;
    if (auto s = it->second.lock()) s->push(message);
  }

  // work runs on a pool thread. Its result is posted back to io, so done runs on the io thread
  // beside the hub.
  void run(std::function<std::string()> work, std::function<void(std::string)> done) override {
    asio::post(pool, [this, work = std::move(work), done = std::move(done)]() mutable {
      std::string result = work();
      asio::post(io, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    });
  }

  // finish calls this once per session. When the last session leaves during shutdown, io stops
  // without waiting for the grace timer.
  void gone(const std::string& cid) {
    sessions.erase(cid);
    hub.close(cid);
    if (stopping && sessions.empty()) io.stop();
  }

  void accept();

  const Settings& settings;
  const Site& site;
  // A concurrency hint of 1, matching the single thread that runs io.
  asio::io_context io{1};
  tcp::acceptor acceptor;
  asio::signal_set signals;
  asio::thread_pool pool;
  Hub hub;
  // An entry is added by HttpSession::handle on upgrade and erased in gone.
  std::unordered_map<std::string, std::weak_ptr<WsSession>> sessions;

 private:
  // Open WebSockets get a close frame; whatever has not closed within the grace period is cut.
  void stop() {
    logLine("shutdown connections=" + std::to_string(sessions.size()));
    stopping = true;
    beast::error_code ec;
    acceptor.close(ec);
    // With nothing left to close, io stops at once and no grace timer is armed.
    if (sessions.empty()) return io.stop();
    for (auto& [cid, weak] : sessions)
      if (auto s = weak.lock()) s->closeGracefully();
    grace.expires_after(shutdownGrace);
    // The handler ignores its error, so io stops once the timer completes; gone may already have
    // stopped it.
    grace.async_wait([this](beast::error_code) { io.stop(); });
  }

  bool stopping = false;
  asio::steady_timer grace;
};

// Reads requests one after another on one connection while keep-alive holds, and stays alive
// through its handlers. On upgrade its stream moves into a WsSession and it does no more I/O.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, Server& server) : stream(std::move(socket)), server(server) {}

  // Each request needs a fresh parser, because release hands the parsed message out. The expiry
  // also covers the upgrade request; WsSession::start then clears it.
  void read() {
    parser.emplace();
    parser->body_limit(requestLimit);
    parser->header_limit(requestLimit);
    stream.expires_after(server.settings.requestTimeout);
    http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->shut();
      self->handle(self->parser->release());
    });
  }

 private:
  void handle(http::request<http::string_body> req) {
    // The query is dropped, so "/status?x=1" is looked up as "/status". The path is not
    // percent-decoded.
    std::string path(req.target());
    if (auto q = path.find('?'); q != std::string::npos) path.resize(q);
    if (websocket::is_upgrade(req)) {
      if (path != wsPath) return reply(req, http::status::not_found, "not found\n");
      beast::error_code ec;
      auto peer = stream.socket().remote_endpoint(ec);
      if (ec) return shut();
      // An empty cid means the hub refused the connection, and the client gets a 503.
      std::string cid = server.hub.open(peer.address().to_string());
      if (cid.empty()) return reply(req, http::status::service_unavailable, "too many connections\n");
      // The stream is moved out here, so this HttpSession must not touch it again.
      auto ws = std::make_shared<WsSession>(std::move(stream), server, cid);
      server.sessions[cid] = ws;
      ws->start(std::move(req));
      return;
    }
    if (req.method() != http::verb::get && req.method() != http::verb::head)
      return reply(req, http::status::method_not_allowed, "GET only\n");
    auto it = server.site.find(path);
    // Only a known path is written to the log; any other target is logged as "-".
    logLine("http path=" + (it == server.site.end() ? std::string("-") : path) +
            " status=" + (it == server.site.end() ? "404" : "200"));
    if (it == server.site.end()) return reply(req, http::status::not_found, "not found\n");
    const SiteFile& f = it->second;
    // span_body only points at bytes, so body holds a reference to the file's shared text until
    // the write completes.
    body = f.body;
    http::response<http::span_body<const char>> res{http::status::ok, req.version()};
    res.set(http::field::content_type, f.type);
    res.set(http::field::cache_control, f.fresh ? "no-cache" : "max-age=3600");
    res.keep_alive(req.keep_alive());
    // For HEAD, Content-Length is set by hand to the full size, the span stays empty and only the
    // header is written.
    if (req.method() == http::verb::head) {
      res.content_length(body->size());
    } else {
      res.body() = {body->data(), body->size()};
      res.prepare_payload();
    }
    send(std::move(res), req.method() == http::verb::head);
  }

  // Error replies always close the connection, because keep_alive is false.
  void reply(const http::request<http::string_body>& req, http::status status, const char* text) {
    body = std::make_shared<const std::string>(text);
    http::response<http::span_body<const char>> res{status, req.version()};
    res.set(http::field::content_type, "text/plain");
    res.keep_alive(false);
    res.body() = {body->data(), body->size()};
    res.prepare_payload();
    send(std::move(res), false);
  }

  template <typename Response>
  void send(Response&& res, bool headOnly) {
    // held is on the heap and captured by done, so the response outlives the async write. The
    // header-only serializer lives in a member for the same reason.
    auto held = std::make_shared<std::decay_t<Response>>(std::move(res));
    bool again = held->keep_alive();
    auto done = [self = shared_from_this(), held, again](beast::error_code ec, std::size_t) {
      // On an error, or when the response is not keep-alive, the connection is shut; otherwise the
      // next request is read.
      if (ec || !again) return self->shut();
      self->read();
    };
    if (headOnly) {
      serializer = std::make_shared<http::response_serializer<http::span_body<const char>>>(*held);
      http::async_write_header(stream, *serializer, std::move(done));
    } else {
      http::async_write(stream, *held, std::move(done));
    }
  }

  // Half-closes the send side and then closes the socket. Errors from either step are ignored.
  void shut() {
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.close();
  }

  beast::tcp_stream stream;
  Server& server;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  Bytes body;
  std::shared_ptr<http::response_serializer<http::span_body<const char>>> serializer;
};

// Re-arms itself after every accept. An error while the acceptor is open is logged and accepting
// continues; once stop has closed the acceptor, the loop ends.
void Server::accept() {
  acceptor.async_accept(io, [this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (acceptor.is_open()) {
        logLine("error accept " + ec.message());
        accept();
      }
      return;
    }
    // Small game messages go out at once instead of waiting to be coalesced.
    socket.set_option(tcp::no_delay(true), ec);
    std::make_shared<HttpSession>(std::move(socket), *this)->read();
    accept();
  });
}

// The ping timer runs on the server's io, like the stream.
WsSession::WsSession(beast::tcp_stream&& stream, Server& server, std::string cid)
    : ws(std::move(stream)), server(server), cid(std::move(cid)), timer(server.io) {}

// Clears the HTTP read expiry left on the tcp_stream. The WebSocket timeout applies only to the
// handshake, because tick handles idle peers and pings itself.
void WsSession::start(http::request<http::string_body> request) {
  beast::get_lowest_layer(ws).expires_never();
  websocket::stream_base::timeout t{};
  t.handshake_timeout = handshakeTimeout;
  t.idle_timeout = websocket::stream_base::none();
  t.keep_alive_pings = false;
  ws.set_option(t);
  // A larger message fails the read with message_too_big, which is logged as "oversized" before
  // the session finishes.
  ws.read_message_max(server.settings.maxMessage);
  // Any frame, pongs included, shows the peer is there.
  ws.control_callback([this](websocket::frame_type, beast::string_view) { heard = Clock::now(); });
  ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    // A failed handshake still goes through finish, so the hub hears the cid is gone.
    if (ec) return self->finish();
    self->heard = Clock::now();
    self->nextPing = self->heard + self->server.settings.pingEvery;
    self->tick();
    self->read();
  });
}

// Reads one whole message each time. Binary messages reach the hub without their contents.
void WsSession::read() {
  ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t n) {
    if (ec) {
      if (ec == websocket::error::message_too_big) logLine("drop cid=" + self->cid + " why=oversized");
      return self->finish();
    }
    self->heard = Clock::now();
    if (self->ws.got_text())
      self->server.hub.receive(self->cid, {static_cast<const char*>(self->buffer.data().data()), n});
    else
      self->server.hub.binary(self->cid);
    // The view given to receive points into buffer, so the bytes are consumed only after the hub
    // returns.
    self->buffer.consume(n);
    // Something during receive may have finished this session, for example a push that overflowed;
    // then no further read starts.
    if (!self->finished) self->read();
  });
}

// A reader that cannot keep up is dropped rather than buffered without end.
void WsSession::push(const Bytes& message) {
  // Once closing or finished, texts are dropped silently.
  if (closing || finished) return;
  // With queueMessages at 512, the 513th text waiting at once aborts the session instead of being
  // queued.
  if (queuedTexts + 1 > server.settings.queueMessages || queuedBytes + message->size() > server.settings.queueBytes)
    return abort("slow-reader");
  enqueue({Out::text, message});
}

// Starts a write only when none is in flight; otherwise the running chain reaches this entry.
void WsSession::enqueue(Out out) {
  if (out.kind == Out::text) {
    ++queuedTexts;
    queuedBytes += out.message->size();
  }
  queue.push_back(std::move(out));
  if (!writing) write();
}

// One write at a time: texts, pings and the close frame take turns in order.
void WsSession::write() {
  writing = true;
  // The completion handler pops and uncounts the front entry. On an error it aborts; otherwise it
  // writes the next entry, or clears writing when the queue is empty.
  auto next = [self = shared_from_this()](beast::error_code ec, std::size_t = 0) {
    Out& done = self->queue.front();
    if (done.kind == Out::text) {
      --self->queuedTexts;
      self->queuedBytes -= done.message->size();
    }
    self->queue.pop_front();
    if (ec) {
      self->writing = false;
      return self->abort("write");
    }
    if (self->queue.empty())
      self->writing = false;
    else
      self->write();
  };
  Out& out = queue.front();
  if (out.kind == Out::ping) {
    // A ping with an empty payload. The pong that answers it updates heard through the control
    // callback.
    ws.async_ping({}, [next](beast::error_code ec) { next(ec); });
  } else if (out.kind == Out::close) {
    // After the close frame goes out, the pending read ends once the peer answers, and that read's
    // error leads to finish.
    ws.async_close(websocket::close_code::going_away, [next](beast::error_code ec) { next(ec); });
  } else {
    // Every queued message goes out as a text frame.
    ws.text(true);
    // The buffer points into the entry's message, which stays at the queue front until next pops
    // it.
    ws.async_write(asio::buffer(*out.message), next);
  }
}

// Pings on a fixed period; a peer silent for too long (half-open, or not reading at all) is cut.
void WsSession::tick() {
  auto now = Clock::now();
  // With pingEvery 15s and silenceLimit 25s, a peer last heard at 0 gets a ping at 15s. The next
  // wake-up is min(30s, 25s) = 25s, and the peer is cut then if nothing has arrived.
  if (now - heard >= server.settings.silenceLimit) return abort("silent");
  if (now >= nextPing) {
    nextPing = now + server.settings.pingEvery;
    // While closing, no more pings are queued, but the silence check still runs.
    if (!closing) enqueue({Out::ping, nullptr});
  }
  timer.expires_at(std::min(nextPing, heard + server.settings.silenceLimit));
  timer.async_wait([self = shared_from_this()](beast::error_code ec) {
    // finish cancels the timer, which ends this loop.
    if (!ec && !self->finished) self->tick();
  });
}

// Sets closing so later texts are dropped. The close frame goes behind texts already queued, so
// those are sent first.
void WsSession::closeGracefully() {
  if (closing || finished) return;
  closing = true;
  enqueue({Out::close, nullptr});
}

void WsSession::abort(std::string_view why) {
  if (finished) return;
  // A write failure is not logged as a drop.
  if (why != "write") logLine("drop cid=" + cid + " why=" + std::string(why));
  closing = true;
  beast::error_code ec;
  // Closing the socket makes any pending read or write complete with an error; finish then runs
  // here, without waiting for them.
  beast::get_lowest_layer(ws).socket().close(ec);
  finish();
}

// Runs only once. It cancels the ping timer and removes the session from Server and hub.
void WsSession::finish() {
  if (finished) return;
  finished = true;
  timer.cancel();
  server.gone(cid);
}

}  // namespace

// Returns only after run has returned, or false at once when listen fails.
bool serve(const Settings& settings, Store& store, const Site& site) {
  Server server(settings, store, site);
  if (!server.listen()) return false;
  server.run();
  return true;
}

}  // namespace dmserver
