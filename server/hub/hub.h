// All connection, account-session and party state of one server process, behind a narrow interface:
// a transport opens, feeds and closes connections; the hub answers through an outbox.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "../settings.h"
#include "../store/store.h"

namespace dmserver {

using Bytes = std::shared_ptr<const std::string>;

// Where the hub's messages go: one text frame per message to the connection with that id.
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void send(const std::string& cid, const Bytes& message) = 0;
};

// Runs slow work (password hashing) away from the hub and hands the result back on the hub's thread.
class Worker {
 public:
  virtual ~Worker() = default;
  virtual void run(std::function<std::string()> work, std::function<void(std::string)> done) = 0;
};

class Hub {
 public:
  Hub(const Settings& settings, Store& store, Outbox& outbox, Worker& worker);

  // A new connection from an address: its id, or empty when that address already holds too many.
  std::string open(const std::string& address);
  // One text message from a connection.
  void receive(const std::string& cid, std::string_view text);
  // A binary message: the protocol carries none.
  void binary(const std::string& cid);
  void close(const std::string& cid);

  std::size_t connectionCount() const { return conns.size(); }

 private:
  using Clock = std::chrono::steady_clock;
  using Value = rapidjson::Value;

  struct Conn {
    std::string cid;
    std::string address;
    std::int64_t account = 0;  // 0 while not logged in
    std::string user;
    std::string party;         // party id, empty outside one
    double credit = 0;         // messages it may still send now
    Clock::time_point refilled;
    Clock::time_point rateNoted;
  };

  struct RunSettings {
    std::string diff = "normal";
    int limit = 4;
    bool priv = false;
  };

  struct Party {
    std::string id;
    std::string code;
    std::string leader;                // connection id
    std::vector<std::string> members;  // connection ids, leader first
    RunSettings set;
    bool started = false;
    std::string address;               // of the connection that created it
    std::uint64_t order = 0;           // creation order, for the public list
  };

  struct Window {
    int fails = 0;
    Clock::time_point start;
  };

  using Handler = void (Hub::*)(Conn&, const Value&);
  static const std::unordered_map<std::string_view, Handler>& handlers();

  bool admit(Conn& c);
  void send(const std::string& cid, const Bytes& message);
  void err(Conn& c, std::string_view msg);
  void perr(Conn& c, std::string_view msg);

  // Accounts.
  void onHello(Conn& c, const Value& m);
  void onSignup(Conn& c, const Value& m);
  void onLogin(Conn& c, const Value& m);
  void onResume(Conn& c, const Value& m);
  void onLogout(Conn& c, const Value& m);
  void onSave(Conn& c, const Value& m);
  void authFail(Conn& c, std::string_view why, bool resume);
  void authOk(Conn& c, const AccountRecord& account, const std::string& token, bool fresh);
  void signOut(Conn& c);
  bool throttled(const Conn& c, const std::string& nameKey);
  void noteFailure(const Conn& c, const std::string& nameKey);
  void hashLater(Conn& c, std::function<std::string()> work, std::function<void(Conn&, std::string)> done);
  bool beatNormal(const Conn& c);

  // Parties and the relay.
  void onCreate(Conn& c, const Value& m);
  void onList(Conn& c, const Value& m);
  void onJoinId(Conn& c, const Value& m);
  void onJoinCode(Conn& c, const Value& m);
  void onSet(Conn& c, const Value& m);
  void onKick(Conn& c, const Value& m);
  void onStart(Conn& c, const Value& m);
  void onLeave(Conn& c, const Value& m);
  void onEnd(Conn& c, const Value& m);
  void onRelay(Conn& c, const Value& m);
  void join(Conn& c, Party* p);
  void leaveParty(Conn& c);
  Party* leading(Conn& c);
  void announce(const Party& p);
  void writeMembersAndSet(rapidjson::Writer<rapidjson::StringBuffer>& o, const Party& p) const;
  std::string newCode();

  const Settings& settings;
  Store& store;
  Outbox& outbox;
  Worker& worker;

  std::unordered_map<std::string, Conn> conns;
  std::unordered_map<std::string, int> perAddress;
  std::unordered_map<std::int64_t, std::string> signedIn;  // account id → connection id
  std::unordered_map<std::string, Party> parties;          // by id
  std::unordered_map<std::string, std::string> byCode;     // code → party id
  std::unordered_map<std::string, Window> accountFails, addressFails;
  std::uint64_t partyOrder = 0;
  int hashing = 0;
  std::string dummyHash;  // verified against for unknown names, so they take as long as known ones
};

}  // namespace dmserver
