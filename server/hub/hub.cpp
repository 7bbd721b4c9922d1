// The hub's connections, message dispatch and limits, and the account messages.
#include "hub.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <ctime>

#include "../crypto/crypto.h"
#include "../log.h"
#include "json.h"

namespace dmserver {

namespace {

constexpr std::string_view cidAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
// Twelve characters over 36 symbols give 36^12 possible ids; open still draws again on a
// collision.
constexpr std::size_t cidLength = 12;
constexpr std::size_t nameMin = 3, nameMax = 16;
constexpr std::size_t passMin = 4;
// Given to new accounts, and sent in place of a stored profile that does not parse as a JSON
// object.
constexpr const char* blankProfile = R"({"ach":{},"secret":null,"rot":0})";
constexpr std::size_t windowsKept = 10000;  // throttle records before expired ones are swept

// 3 to 16 ASCII letters, digits or underscores: "ab" is too short and "a-b" has a character
// outside the set.
bool validName(std::string_view name) {
  return name.size() >= nameMin && name.size() <= nameMax &&
         std::all_of(name.begin(), name.end(), [](char ch) {
           return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
         });
}

// ASCII-only lowercasing (adding 32 turns 'A' into 'a'), so "Alice" and "alice" share the key
// "alice"; other bytes are left alone.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return out;
}

// Characters as the player typed them: UTF-8 continuation bytes do not count.
std::size_t characters(std::string_view s) {
  // For example "é" is two bytes of which only the first counts, so four accented letters make a
  // four-character password.
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

Hub::Hub(const Settings& settings, Store& store, Outbox& outbox, Worker& worker)
    : settings(settings), store(store), outbox(outbox), worker(worker) {}

const std::unordered_map<std::string_view, Hub::Handler>& Hub::handlers() {
  static const std::unordered_map<std::string_view, Handler> table{
      {"hello", &Hub::onHello},     {"signup", &Hub::onSignup},   {"login", &Hub::onLogin},
      {"resume", &Hub::onResume},   {"logout", &Hub::onLogout},   {"save", &Hub::onSave},
      {"pcreate", &Hub::onCreate},  {"plist", &Hub::onList},      {"pjoinid", &Hub::onJoinId},
      {"pjoin", &Hub::onJoinCode},  {"pset", &Hub::onSet},        {"pkick", &Hub::onKick},
      {"pstart", &Hub::onStart},    {"pleave", &Hub::onLeave},    {"pend", &Hub::onEnd},
      {"rel", &Hub::onRelay}};
  return table;
}

// An empty cid reports refusal; the other calls find no connection under it and do nothing.
std::string Hub::open(const std::string& address) {
  int& count = perAddress[address];
  if (count >= settings.connectionsPerAddress) {
    logLine("refused address=" + address + " why=connections");
    return {};
  }
  ++count;
  std::string cid;
  // Drawn again until unused, so two open connections never share an id.
  do cid = crypto::randomText(cidAlphabet, cidLength);
  while (conns.count(cid));
  Conn& c = conns[cid];
  c.cid = cid;
  c.address = address;
  // A new connection starts with a full burst of credit.
  c.credit = settings.messageBurst;
  c.refilled = Clock::now();
  logLine("open cid=" + cid + " address=" + address);
  return cid;
}

void Hub::close(const std::string& cid) {
  auto it = conns.find(cid);
  if (it == conns.end()) return;
  // Signing out first removes this cid from its party and from the signed-in map before the entry
  // is erased.
  signOut(it->second);
  // The entry goes when the count reaches zero, so perAddress holds only addresses with
  // connections open.
  if (--perAddress[it->second.address] <= 0) perAddress.erase(it->second.address);
  conns.erase(it);
  logLine("close cid=" + cid);
}

// The sustained rate with a burst allowance; what goes over it is dropped unread.
bool Hub::admit(Conn& c) {
  // Credit refills at messagesPerSecond up to messageBurst: at 5 per second, 2.5 seconds since the
  // last message adds 12.5, capped at the burst; each admitted message costs 1.
  auto now = Clock::now();
  double seconds = std::chrono::duration<double>(now - c.refilled).count();
  c.refilled = now;
  c.credit = std::min<double>(settings.messageBurst, c.credit + seconds * settings.messagesPerSecond);
  if (c.credit >= 1) {
    c.credit -= 1;
    return true;
  }
  // The "rate" error goes out at most once a second, so a flooding client is not answered once per
  // dropped message.
  if (now - c.rateNoted >= std::chrono::seconds(1)) {
    c.rateNoted = now;
    err(c, "rate");
  }
  return false;
}

void Hub::receive(const std::string& cid, std::string_view text) {
  auto it = conns.find(cid);
  // Credit is charged before parsing, so malformed messages use it up too.
  if (it == conns.end() || !admit(it->second)) return;
  rapidjson::Document m;
  m.Parse(text.data(), text.size());
  // Anything that is not a JSON object with a string t naming a handler is dropped without a
  // reply.
  if (m.HasParseError() || !m.IsObject()) return;
  auto t = m.FindMember("t");
  if (t == m.MemberEnd() || !t->value.IsString()) return;
  auto handler = handlers().find(json::view(t->value));
  if (handler == handlers().end()) return;
  (this->*handler->second)(it->second, m);
}

void Hub::binary(const std::string& cid) {
  auto it = conns.find(cid);
  // Binary frames are charged like text and answered with the "text" error.
  if (it != conns.end() && admit(it->second)) err(it->second, "text");
}

void Hub::send(const std::string& cid, const Bytes& message) { outbox.send(cid, message); }

void Hub::err(Conn& c, std::string_view msg) {
  json::Writer w;
  w.begin().field("t", "err").field("msg", msg);
  send(c.cid, w.end());
}

void Hub::perr(Conn& c, std::string_view msg) {
  json::Writer w;
  w.begin().field("t", "perr").field("msg", msg);
  send(c.cid, w.end());
}

void Hub::onHello(Conn& c, const Value&) {
  json::Writer w;
  w.begin().field("t", "welcome").field("cid", c.cid);
  send(c.cid, w.end());
}

// Password work leaves the hub's thread; its answer is dropped when the connection has gone meanwhile.
void Hub::hashLater(Conn& c, std::function<std::string()> work, std::function<void(Conn&, std::string)> done) {
  // Counts work in flight; signup and login answer "slow" once it reaches pendingHashes.
  ++hashing;
  // The cid is captured rather than the Conn reference, because the connection may be closed and
  // erased before the answer comes back.
  worker.run(std::move(work), [this, cid = c.cid, done = std::move(done)](std::string result) {
    --hashing;
    auto it = conns.find(cid);
    if (it != conns.end()) done(it->second, std::move(result));
  });
}

void Hub::onSignup(Conn& c, const Value& m) {
  std::string_view user = json::text(m, "user"), pass = json::text(m, "pass");
  if (!validName(user)) return authFail(c, "bad", false);
  // A pass missing or not a JSON string, or shorter than four characters as counted above, is
  // "weak".
  if (!json::isText(m, "pass") || characters(pass) < passMin) return authFail(c, "weak", false);
  std::string key = lower(user);
  if (store.account(key)) return authFail(c, "taken", false);
  if (hashing >= settings.pendingHashes) return authFail(c, "slow", false);
  // Copied into the work so it reads nothing of the hub while it runs on the worker.
  auto passes = settings.hashPasses;
  auto memory = settings.hashMemory;
  hashLater(
      c, [password = std::string(pass), passes, memory] { return crypto::hashPassword(password, passes, memory); },
      [this, name = std::string(user), key](Conn& c, std::string hash) {
        // An empty hash means hashPassword failed, reported as "busy".
        if (hash.empty()) return authFail(c, "busy", false);
        auto id = store.createAccount(name, key, hash, blankProfile);
        // The name may have been taken while the hash was made, so creation can still fail with
        // "taken".
        if (!id) return authFail(c, "taken", false);
        logLine("signup cid=" + c.cid + " user=" + name);
        std::string token = crypto::newToken();
        // Only the digest is stored, with an expiry tokenLife from now in Unix seconds; the token
        // itself is sent once, inside the auth answer.
        store.addToken(crypto::tokenDigest(token), *id,
                       unixNow() + std::chrono::duration_cast<std::chrono::seconds>(settings.tokenLife).count());
        // The new account's profile is the blank one it was stored with.
        authOk(c, AccountRecord{*id, name, {}, blankProfile}, token, true);
      });
}

void Hub::onLogin(Conn& c, const Value& m) {
  std::string_view user = json::text(m, "user"), pass = json::text(m, "pass");
  std::string key = lower(user);
  // Throttling and the pending limit are checked before any hashing, so a blocked name or address
  // costs no password work.
  if (throttled(c, key) || hashing >= settings.pendingHashes) return authFail(c, "slow", false);
  // An invalid or unknown name is verified against a dummy hash, so it costs the same work as a
  // real account and ends with the same "wrong".
  std::optional<AccountRecord> account = validName(user) ? store.account(key) : std::nullopt;
  // Made once, on first need, with the same settings as real hashes.
  if (dummyHash.empty()) dummyHash = crypto::hashPassword("-", settings.hashPasses, settings.hashMemory);
  std::string encoded = account ? account->passHash : dummyHash;
  hashLater(
      c, [encoded, password = std::string(pass)] { return std::string(crypto::verifyPassword(encoded, password) ? "1" : ""); },
      [this, key, id = account ? account->id : 0](Conn& c, std::string ok) {
        // Looked up again by id, since the account may have gone while verifying; id 0 stands for
        // no account.
        std::optional<AccountRecord> account = id ? store.accountById(id) : std::nullopt;
        if (ok.empty() || !account) {
          // A failure counts toward both the name's and the address's windows.
          noteFailure(c, key);
          logLine("login-failed cid=" + c.cid + " address=" + c.address);
          return authFail(c, "wrong", false);
        }
        // Success clears the name's failures but not the address's.
        accountFails.erase(key);
        std::string token = crypto::newToken();
        store.addToken(crypto::tokenDigest(token), id,
                       unixNow() + std::chrono::duration_cast<std::chrono::seconds>(settings.tokenLife).count());
        authOk(c, *account, token, true);
      });
}

void Hub::onResume(Conn& c, const Value& m) {
  std::string_view user = json::text(m, "user"), token = json::text(m, "token");
  // Only the digest is looked up, and only a token unexpired at this moment yields an account.
  std::optional<std::int64_t> id =
      token.empty() ? std::nullopt : store.tokenAccount(crypto::tokenDigest(token), unixNow());
  std::optional<AccountRecord> account = id ? store.accountById(*id) : std::nullopt;
  // The token must belong to the account named, compared without case; any mismatch is a "token"
  // failure marked as a resume.
  if (!account || lower(account->name) != lower(user)) return authFail(c, "token", true);
  // The same token is sent back; resuming issues no new one.
  authOk(c, *account, std::string(token), false);
}

void Hub::onLogout(Conn& c, const Value& m) {
  std::string_view token = json::text(m, "token");
  if (!token.empty()) {
    std::string digest = crypto::tokenDigest(token);
    // Only a token still valid is dropped; an unknown or expired one is ignored.
    if (store.tokenAccount(digest, unixNow())) store.dropToken(digest);
  }
  if (c.account) logLine("logout cid=" + c.cid + " user=" + c.user);
  // Runs even without a signed-in account, so the connection still leaves any party.
  signOut(c);
}

// Stores the profile sent; achievements the stored copy has and the sent one lacks are kept and pushed back.
void Hub::onSave(Conn& c, const Value& m) {
  // Requires a signed-in connection, and reads the stored account afresh for the profile to merge
  // with.
  if (!c.account) return err(c, "login");
  auto data = m.FindMember("data");
  if (data == m.MemberEnd() || !data->value.IsObject()) return err(c, "bad");
  std::optional<AccountRecord> account = store.accountById(c.account);
  if (!account) return err(c, "login");

  rapidjson::Document merged;
  merged.CopyFrom(data->value, merged.GetAllocator());
  auto& alloc = merged.GetAllocator();
  // A missing or non-object ach becomes an empty object so the merge below has somewhere to add
  // entries.
  if (!merged.HasMember("ach") || !merged["ach"].IsObject()) {
    merged.RemoveMember("ach");
    merged.AddMember("ach", Value(rapidjson::kObjectType), alloc);
  }
  Value& ach = merged["ach"];
  bool kept = false;
  rapidjson::Document stored;
  stored.Parse(account->profile.c_str(), account->profile.size());
  // A stored profile that fails to parse merges nothing; otherwise, with stored ach {a, b} and
  // sent {a}, the saved ach is {a, b} and kept is set.
  if (!stored.HasParseError() && stored.IsObject() && stored.HasMember("ach") && stored["ach"].IsObject())
    for (auto& a : stored["ach"].GetObject())
      if (!ach.HasMember(a.name)) {
        ach.AddMember(Value(a.name, alloc), Value(a.value, alloc), alloc);
        kept = true;
      }
  std::string text = json::serialize(merged);
  // The limit applies to the merged text, so kept achievements count toward maxProfile; nothing is
  // stored when it is too big.
  if (text.size() > settings.maxProfile) return err(c, "big");
  store.saveProfile(c.account, text);
  // The client hears back only when its copy lacked something, and then gets exactly the text
  // stored.
  if (kept) {
    json::Writer w;
    w.begin().field("t", "prof").raw("data", text);
    send(c.cid, w.end());
  }
}

void Hub::authFail(Conn& c, std::string_view why, bool resume) {
  json::Writer w;
  // resume is true only for a failed token resume, marking it apart from sign-up and login
  // failures.
  w.begin().field("t", "auth").field("ok", false).field("err", why).field("resume", resume);
  send(c.cid, w.end());
}

// One connection per account: a newer sign-in replaces the older connection's.
void Hub::authOk(Conn& c, const AccountRecord& account, const std::string& token, bool fresh) {
  // Switching accounts on one connection first signs out of the old one, including its party.
  if (c.account && c.account != account.id) signOut(c);
  auto held = signedIn.find(account.id);
  // Another connection holding this account is told "replaced" and signed out; it stays open,
  // anonymous.
  if (held != signedIn.end() && held->second != c.cid) {
    auto old = conns.find(held->second);
    if (old != conns.end()) {
      json::Writer w;
      w.begin().field("t", "replaced");
      send(old->second.cid, w.end());
      logLine("replaced cid=" + old->second.cid + " by=" + c.cid + " user=" + account.name);
      signOut(old->second);
    }
  }
  c.account = account.id;
  c.user = account.name;
  // From here the account maps to this cid, which signOut checks before erasing.
  signedIn[account.id] = c.cid;
  logLine("auth cid=" + c.cid + " user=" + account.name + (fresh ? " fresh" : " resumed"));

  rapidjson::Document profile;
  profile.Parse(account.profile.c_str(), account.profile.size());
  // A profile that does not parse as an object is sent as the blank one; the stored copy is left
  // unchanged.
  bool usable = !profile.HasParseError() && profile.IsObject();
  json::Writer w;
  w.begin().field("t", "auth").field("ok", true).field("user", account.name).field("token", token);
  w.raw("data", usable ? account.profile : std::string(blankProfile)).field("fresh", fresh);
  send(c.cid, w.end());
}

void Hub::signOut(Conn& c) {
  // Leaves any party even for anonymous connections, before the account is cleared.
  leaveParty(c);
  if (!c.account) return;
  auto held = signedIn.find(c.account);
  // Erased only when it points at this cid, so signing out a replaced connection keeps the newer
  // connection's entry.
  if (held != signedIn.end() && held->second == c.cid) signedIn.erase(held);
  c.account = 0;
  c.user.clear();
}

bool Hub::throttled(const Conn& c, const std::string& nameKey) {
  auto now = Clock::now();
  // An expired window is erased on sight and does not count; otherwise the key is blocked once its
  // failures reach the limit.
  auto over = [&](std::unordered_map<std::string, Window>& windows, const std::string& key, int limit) {
    auto it = windows.find(key);
    if (it == windows.end()) return false;
    if (now - it->second.start >= settings.loginWindow) {
      windows.erase(it);
      return false;
    }
    return it->second.fails >= limit;
  };
  // Either the name or the address over its limit throttles the attempt.
  return over(accountFails, nameKey, settings.loginFailsPerAccount) ||
         over(addressFails, c.address, settings.loginFailsPerAddress);
}

void Hub::noteFailure(const Conn& c, const std::string& nameKey) {
  auto now = Clock::now();
  for (auto* windows : {&accountFails, &addressFails}) {
    // Expired windows are swept only once a map reaches windowsKept entries, which keeps sweeping
    // rare.
    if (windows->size() >= windowsKept)
      std::erase_if(*windows, [&](const auto& w) { return now - w.second.start >= settings.loginWindow; });
    Window& w = (*windows)[windows == &accountFails ? nameKey : c.address];
    // A window restarts at a failure after the previous one expired: with a 15-minute window, a
    // failure 20 minutes after its start resets the count to 1.
    if (w.fails == 0 || now - w.start >= settings.loginWindow) w = Window{0, now};
    ++w.fails;
  }
}

// Hard is open to a player whose stored profile has escaped on Normal.
bool Hub::beatNormal(const Conn& c) {
  // Reads the stored profile, not one the client sends now, so only a saved "dismissed" entry
  // counts.
  std::optional<AccountRecord> account = store.accountById(c.account);
  if (!account) return false;
  rapidjson::Document profile;
  profile.Parse(account->profile.c_str(), account->profile.size());
  if (profile.HasParseError() || !profile.IsObject()) return false;
  auto ach = profile.FindMember("ach");
  if (ach == profile.MemberEnd() || !ach->value.IsObject()) return false;
  auto won = ach->value.FindMember("dismissed");
  if (won == ach->value.MemberEnd()) return false;
  const Value& v = won->value;
  // Any truthy value counts: true, a non-zero number, a non-empty string, or any object or array;
  // false, null, 0 and "" do not.
  return v.IsTrue() || (v.IsNumber() && v.GetDouble() != 0) || (v.IsString() && v.GetStringLength() > 0) ||
         v.IsObject() || v.IsArray();
}

}  // namespace dmserver
