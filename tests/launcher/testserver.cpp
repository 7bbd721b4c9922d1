// The scripted loopback server used by the launcher's tests.
#include "testserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace testing_support {

namespace {

// Writes to a plain socket, looping because send may take only part of the bytes. MSG_NOSIGNAL
// turns a vanished peer into a failed send instead of a SIGPIPE.
class plainExchange : public exchange {
 public:
  explicit plainExchange(int fd) : fd(fd) {}
  bool write(std::string_view b) override {
    while (!b.empty()) {
      ssize_t n = ::send(fd, b.data(), b.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      b.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  int fd;
};

// The same loop over SSL_write. A result of 0 or less, as when the peer has gone, ends it with
// false.
class tlsExchange : public exchange {
 public:
  explicit tlsExchange(SSL* ssl) : ssl(ssl) {}
  bool write(std::string_view b) override {
    while (!b.empty()) {
      int n = SSL_write(ssl, b.data(), static_cast<int>(b.size()));
      if (n <= 0) return false;
      b.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  SSL* ssl;
};

// Port 0 lets the kernel choose a free port. SOCK_CLOEXEC keeps the socket out of any program a
// test executes. A failed bind throws.
int bindLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
  return fd;
}

// Reads back the port that was actually bound, which is needed after binding to port 0.
int portOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

}  // namespace

// Connection: close matches serve, which reads one request head per connection. The reason phrase
// is always X.
std::string response(int status, std::string_view body, std::string_view type) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + std::string(type) +
                     "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  return head + std::string(body);
}

handler reply(int status, std::string body, std::string type) {
  // Captures by value, so the handler can be copied into many route maps and run any number of
  // times.
  return [=](exchange& e) { e.write(response(status, body, type)); };
}

// The kernel picks a free port and the socket is closed at once, so connections there are refused
// unless something else binds the port in the meantime.
int closedPort() {
  int fd = bindLoopback(0);
  int port = portOf(fd);
  ::close(fd);
  return port;
}

tlsFiles makeCertificate(const std::string& dir) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // Version value 2 means X.509 v3, which is required for the extensions added below.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from one hour ago to one day ahead, so a slightly skewed clock does not make it not yet
  // valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Subject and issuer are the same name, and the certificate is signed with its own key below.
  X509_set_issuer_name(cert, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(cert, key, EVP_sha256());
  // caFile is the certificate file itself, because a self-signed certificate is its own root.
  tlsFiles files{dir + "/cert.pem", dir + "/key.pem", dir + "/cert.pem"};
  FILE* f = std::fopen(files.certFile.c_str(), "w");
  PEM_write_X509(f, cert);
  std::fclose(f);
  f = std::fopen(files.keyFile.c_str(), "w");
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(cert);
  EVP_PKEY_free(key);
  return files;
}

// With tls, the certificate and key are loaded once into a context that every connection uses. The
// server then listens on a kernel-chosen loopback port, and an acceptor thread starts one thread
// per connection.
testServer::testServer(std::map<std::string, handler> r, const tlsFiles* tls) : routes(std::move(r)) {
  if (tls) {
    SSL_CTX* c = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(c, tls->certFile.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(c, tls->keyFile.c_str(), SSL_FILETYPE_PEM);
    ctx = c;
    https = true;
  }
  listening = bindLoopback(0);
  ::listen(listening, 64);
  port_ = portOf(listening);
  acceptor = std::thread([this] {
    for (;;) {
      int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
      // The destructor's shutdown makes accept fail or stopping become true. A connection accepted
      // after that is closed without being served.
      if (fd < 0 || stopping) {
        if (fd >= 0) ::close(fd);
        return;
      }
      // threads is only grown here, under mu. The destructor joins the acceptor before touching
      // the vector.
      std::lock_guard lock(mu);
      threads.emplace_back([this, fd] { serve(fd); });
    }
  });
}

// Order matters. Setting stopping and shutting down the listening socket wakes accept. Joining the
// acceptor stops new threads from being added. Joining every connection thread lets running
// handlers, even delayed ones, finish before routes and the counters are destroyed.
testServer::~testServer() {
  stopping = true;
  ::shutdown(listening, SHUT_RDWR);
  acceptor.join();
  for (auto& t : threads) t.join();
  ::close(listening);
  if (ctx) SSL_CTX_free(static_cast<SSL_CTX*>(ctx));
}

std::string testServer::url() const {
  return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// operator[] inserts a zero for a path never requested, so such a path reports 0.
int testServer::hits(const std::string& path) {
  std::lock_guard lock(mu);
  return counts[path];
}

std::chrono::steady_clock::time_point testServer::finished(const std::string& path) {
  std::lock_guard lock(mu);
  // A path never answered gives a default-constructed time_point.
  return ends[path];
}

void testServer::serve(int fd) {
  SSL* ssl = nullptr;
  if (https) {
    ssl = SSL_new(static_cast<SSL_CTX*>(ctx));
    SSL_set_fd(ssl, fd);
    // A failed handshake, as when the client rejects the certificate, closes the connection
    // without counting a hit.
    if (SSL_accept(ssl) <= 0) {
      SSL_free(ssl);
      ::close(fd);
      return;
    }
  }
  std::string head;
  char c[4096];
  // Reads until the blank line that ends the head, or until the peer closes or fails. Any body
  // bytes read along the way stay in head unused.
  while (head.find("\r\n\r\n") == std::string::npos) {
    int n = ssl ? SSL_read(ssl, c, sizeof c) : static_cast<int>(::recv(fd, c, sizeof c, 0));
    if (n <= 0) break;
    head.append(c, static_cast<size_t>(n));
  }
  // The target is the text between the first two spaces of the request line. A head without two
  // spaces gets no answer and is just closed.
  size_t a = head.find(' '), b = head.find(' ', a + 1);
  if (a != std::string::npos && b != std::string::npos) {
    std::string target = head.substr(a + 1, b - a - 1);
    size_t q = target.find('?');
    std::unique_ptr<exchange> e;
    if (ssl) e = std::make_unique<tlsExchange>(ssl);
    else e = std::make_unique<plainExchange>(fd);
    // The path is everything before the first '?', and the query is everything after it.
    e->path = target.substr(0, q);
    e->query = q == std::string::npos ? "" : target.substr(q + 1);
    {
      std::lock_guard lock(mu);
      // Counted before the handler runs, so hits includes requests still being answered.
      ++counts[e->path];
    }
    auto found = routes.find(e->path);
    if (found != routes.end()) found->second(*e);
    else e->write(response(404, "no such test path"));
    std::lock_guard lock(mu);
    // Recorded after the handler returns, so it marks when the answer was fully written.
    ends[e->path] = std::chrono::steady_clock::now();
  }
  if (ssl) {
    // Sends the TLS close notification before the SSL object is freed and the socket closed.
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  ::close(fd);
}

}  // namespace testing_support
