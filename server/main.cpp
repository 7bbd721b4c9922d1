// drevmoor-server: the online server (accounts, profiles, parties, relay, update endpoints, the game as a web page),
// and its two key commands: keygen makes an update key pair, sign writes a document's detached signature.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "crypto/crypto.h"
#include "log.h"
#include "net/net.h"
#include "settings.h"
#include "site/site.h"
#include "store/store.h"

namespace {

using namespace dmserver;

// Printed to stdout for --help and to stderr after a bad option or command.
constexpr const char* usage =
    "usage: drevmoor-server [--port P] [--bind ADDRESS] [--data DIR] [--doc FILE] [--key FILE] [limits]\n"
    "       drevmoor-server keygen KEYFILE      make an update key pair; prints the public key for the launcher\n"
    "       drevmoor-server sign KEYFILE DOC    write DOC.sig, DOC's detached Ed25519 signature\n"
    "limits: --max-message BYTES --rate PER_SECOND --burst N --queue-messages N --queue-bytes BYTES\n"
    "        --request-timeout MS --ping MS --silence MS --login-fails N --login-fails-address N --login-window MS\n"
    "        --profile-max BYTES --parties-per-address N --connections-per-address N --hash-memory BYTES\n";

// Returns false only when the file cannot be opened; otherwise out holds its bytes unchanged.
bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

template <typename T>
bool number(const std::string& text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Options come in name-value pairs from argv[1]; an unknown name, a missing value or a rejected
// value prints the usage and fails, and a later repeat overrides an earlier one.
bool parse(int argc, char** argv, Settings& s) {
  // Takes a positive whole number of milliseconds; 0 and negatives are refused.
  auto ms = [](std::chrono::milliseconds& d) {
    return [&d](const std::string& v) {
      long long n;
      if (!number(v, n) || n <= 0) return false;
      d = std::chrono::milliseconds(n);
      return true;
    };
  };
  // Parses into the field's own type, so a value too large for it fails in from_chars; zero and
  // negatives are refused.
  auto count = [](auto& field) {
    return [&field](const std::string& v) {
      std::remove_reference_t<decltype(field)> n;
      if (!number(v, n) || n <= 0) return false;
      field = n;
      return true;
    };
  };
  // Any text is taken, the empty string included.
  auto text = [](std::string& field) {
    return [&field](const std::string& v) {
      field = v;
      return true;
    };
  };
  // --port has no positivity check, unlike the counts, so 0 parses.
  const std::map<std::string, std::function<bool(const std::string&)>> options{
      {"--port", [&](const std::string& v) { return number(v, s.port); }},
      {"--bind", text(s.bind)},
      {"--data", text(s.data)},
      {"--doc", text(s.doc)},
      {"--key", text(s.key)},
      {"--max-message", count(s.maxMessage)},
      {"--rate", count(s.messagesPerSecond)},
      {"--burst", count(s.messageBurst)},
      {"--queue-messages", count(s.queueMessages)},
      {"--queue-bytes", count(s.queueBytes)},
      {"--request-timeout", ms(s.requestTimeout)},
      {"--ping", ms(s.pingEvery)},
      {"--silence", ms(s.silenceLimit)},
      {"--login-fails", count(s.loginFailsPerAccount)},
      {"--login-fails-address", count(s.loginFailsPerAddress)},
      {"--login-window", ms(s.loginWindow)},
      {"--profile-max", count(s.maxProfile)},
      {"--parties-per-address", count(s.partiesPerAddress)},
      {"--connections-per-address", count(s.connectionsPerAddress)},
      {"--hash-memory", [&](const std::string& v) {
         // argon2id below 19 MiB is too weak for real accounts.
         return number(v, s.hashMemory) && s.hashMemory >= (19u << 20);
       }}};
  // Stepping by two means a value that looks like an option is still taken as the value of the one
  // before it.
  for (int i = 1; i < argc; i += 2) {
    auto it = options.find(argv[i]);
    if (it == options.end() || i + 1 >= argc || !it->second(argv[i + 1])) {
      std::fprintf(stderr, "bad option: %s\n%s", argv[i], usage);
      return false;
    }
  }
  return true;
}

// Prints the public key on stdout, ready to copy.
int keygen(const std::string& path) {
  std::string pub;
  if (!crypto::writeNewKey(path, pub)) {
    std::fprintf(stderr, "cannot create %s (it must not exist yet)\n", path.c_str());
    return 1;
  }
  std::printf("%s\n", pub.c_str());
  return 0;
}

int sign(const std::string& keyPath, const std::string& docPath) {
  std::string doc;
  if (!readFile(docPath, doc)) {
    std::fprintf(stderr, "cannot read %s\n", docPath.c_str());
    return 1;
  }
  auto sig = crypto::signDetached(keyPath, doc);
  if (!sig) {
    std::fprintf(stderr, "cannot use the key in %s\n", keyPath.c_str());
    return 1;
  }
  // Opens with trunc, so an existing DOC.sig is overwritten.
  std::ofstream out(docPath + ".sig", std::ios::binary | std::ios::trunc);
  out.write(sig->data(), static_cast<std::streamsize>(sig->size()));
  // A stream that failed to open is also failed here, so this one check covers both opening and
  // writing.
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s.sig\n", docPath.c_str());
    return 1;
  }
  std::printf("%s.sig\n", docPath.c_str());
  return 0;
}

// With --key the document is signed at startup; otherwise a DOC.sig beside it is used when
// readable, and serving unsigned is not an error.
int run(const Settings& settings) {
  std::shared_ptr<const std::string> doc;
  std::optional<std::string> signature;
  if (!settings.doc.empty()) {
    std::string bytes;
    if (!readFile(settings.doc, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", settings.doc.c_str());
      return 1;
    }
    doc = std::make_shared<const std::string>(std::move(bytes));
    if (!settings.key.empty()) {
      signature = crypto::signDetached(settings.key, *doc);
      if (!signature) {
        std::fprintf(stderr, "cannot use the key in %s\n", settings.key.c_str());
        return 1;
      }
    } else if (std::string sig; readFile(settings.doc + ".sig", sig)) {
      signature = sig;
    }
    logLine("document version=" + versionOf(*doc) + (signature ? " signed" : " unsigned"));
  }
  std::unique_ptr<Store> store;
  try {
    // A failure to open comes as an exception, reported here with exit status 1.
    store = openSqliteStore(settings.data);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot open the database in %s: %s\n", settings.data.c_str(), e.what());
    return 1;
  }
  Site site = buildSite(doc, signature);
  return serve(settings, *store, site) ? 0 : 1;
}

}  // namespace

// crypto::init runs before any command, since keygen and sign need it too; usage mistakes exit
// with 2, and runtime failures with 1.
int main(int argc, char** argv) {
  if (!crypto::init()) {
    std::fprintf(stderr, "libsodium failed to start\n");
    return 1;
  }
  // With no arguments the empty command falls through to option parsing, and the server starts
  // with default settings.
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "keygen") return argc == 3 ? keygen(argv[2]) : (std::fputs(usage, stderr), 2);
  if (command == "sign") return argc == 4 ? sign(argv[2], argv[3]) : (std::fputs(usage, stderr), 2);
  if (command == "--help" || command == "-h") return std::fputs(usage, stdout), 0;
  Settings settings;
  if (!parse(argc, argv, settings)) return 2;
  return run(settings);
}
