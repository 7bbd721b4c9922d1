// Parties and the relay of a party run: every change reaches every member as the whole record.
#include <algorithm>

#include "../crypto/crypto.h"
#include "../log.h"
#include "hub.h"
#include "json.h"

namespace dmserver {

namespace {

// Generated codes take six characters from this alphabet; newCode keeps drawing until the code is
// free, so every live party holds a different one.
constexpr std::string_view codeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // no look-alikes
constexpr std::size_t codeLength = 6;
constexpr std::string_view idAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t idLength = 10;
// These bounds apply to codes a player types or a leader picks, not to generated ones; six falls
// inside them.
constexpr std::size_t codeMin = 4, codeMax = 12;
// The default limit of 4 in RunSettings is also the largest allowed.
constexpr int limitMin = 2, limitMax = 4;

// Allows 4 to 12 characters, each an uppercase ASCII letter or digit; "AB12" passes, while "ab12"
// and "AB-12" fail.
bool validCode(std::string_view code) {
  return code.size() >= codeMin && code.size() <= codeMax &&
         std::all_of(code.begin(), code.end(),
                     [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'); });
}

// IsString is checked before view, because view reads the string without checking the type.
bool validDiff(const rapidjson::Value& v) { return v.IsString() && (json::view(v) == "normal" || json::view(v) == "hard"); }

// Needs a JSON integer: 3 passes, but 3.5 or "3" fail IsInt.
bool validLimit(const rapidjson::Value& v) { return v.IsInt() && v.GetInt() >= limitMin && v.GetInt() <= limitMax; }

}  // namespace

std::string Hub::newCode() {
  std::string code;
  do code = crypto::randomText(codeAlphabet, codeLength);
  while (byCode.count(code));
  return code;
}

// The members' list and the "set" record, as the party record and the start of a run both carry them.
void Hub::writeMembersAndSet(rapidjson::Writer<rapidjson::StringBuffer>& o, const Party& p) const {
  // Writes only the members array and then a sibling "set" key, so the caller must already have
  // written a "members" key inside an open object. conns.at requires every member id to still name
  // a live connection.
  o.StartArray();
  for (const std::string& cid : p.members) {
    o.StartObject();
    o.Key("cid");
    o.String(cid.c_str());
    o.Key("name");
    o.String(conns.at(cid).user.c_str());
    o.EndObject();
  }
  o.EndArray();
  o.Key("set");
  o.StartObject();
  o.Key("map");
  // Always "school"; onCreate rejects any other map.
  o.String("school");
  o.Key("diff");
  o.String(p.set.diff.c_str());
  o.Key("limit");
  o.Int(p.set.limit);
  o.Key("priv");
  o.Bool(p.set.priv);
  o.EndObject();
}

// Builds the message once and hands the same shared bytes to every member, the leader included;
// "host" carries the leader's connection id, not a user name.
void Hub::announce(const Party& p) {
  json::Writer w;
  w.begin().field("t", "party").key("p");
  auto& o = w.inner();
  o.StartObject();
  o.Key("code");
  o.String(p.code.c_str());
  o.Key("host");
  o.String(p.leader.c_str());
  o.Key("members");
  writeMembersAndSet(o, p);
  o.EndObject();
  Bytes message = w.end();
  for (const std::string& cid : p.members) send(cid, message);
}

// Returns the party only when c is in one and leads it; otherwise it has already sent "party" or
// "leader", so callers just return.
Hub::Party* Hub::leading(Conn& c) {
  auto it = parties.find(c.party);
  if (it == parties.end()) {
    perr(c, "party");
    return nullptr;
  }
  if (it->second.leader != c.cid) {
    perr(c, "leader");
    return nullptr;
  }
  return &it->second;
}

// Every field of "set" is optional and a non-object "set" is ignored, giving normal, 4, public.
// One invalid field refuses the whole request before any state changes.
void Hub::onCreate(Conn& c, const Value& m) {
  if (!c.account) return perr(c, "login");
  RunSettings set;
  auto s = m.FindMember("set");
  if (s != m.MemberEnd() && s->value.IsObject()) {
    const Value& v = s->value;
    if (v.HasMember("map") && !(v["map"].IsString() && json::view(v["map"]) == "school")) return perr(c, "bad");
    if (v.HasMember("diff")) {
      if (!validDiff(v["diff"])) return perr(c, "bad");
      set.diff = json::view(v["diff"]);
    }
    if (v.HasMember("limit")) {
      if (!validLimit(v["limit"])) return perr(c, "bad");
      set.limit = v["limit"].GetInt();
    }
    if (v.HasMember("priv")) {
      if (!v["priv"].IsBool()) return perr(c, "bad");
      set.priv = v["priv"].GetBool();
    }
  }
  // The hard lock is checked before leaving, so a refusal here leaves c in its current party.
  if (set.diff == "hard" && !beatNormal(c)) return perr(c, "lock");
  // Leaving first means a party c leads is ended before counting; with partiesPerAddress 1, a
  // leader who creates again replaces its party instead of hitting "many".
  leaveParty(c);
  auto owned = std::count_if(parties.begin(), parties.end(), [&](const auto& p) { return p.second.address == c.address; });
  if (owned >= settings.partiesPerAddress) return perr(c, "many");

  std::string id;
  do id = "p" + crypto::randomText(idAlphabet, idLength);
  while (parties.count(id));
  // operator[] inserts a default Party, and the reference stays valid for announce because
  // unordered_map never moves its elements.
  Party& p = parties[id];
  p.id = id;
  p.code = newCode();
  p.leader = c.cid;
  p.members = {c.cid};
  p.set = set;
  p.address = c.address;
  p.order = ++partyOrder;
  // byCode must stay in step with each party's code; onSet moves the entry and leaveParty erases
  // it.
  byCode[p.code] = id;
  c.party = id;
  logLine("party-create cid=" + c.cid + " party=" + id);
  announce(p);
}

// Lists only public parties that have not started, showing the host's user name; this needs no
// login.
void Hub::onList(Conn& c, const Value&) {
  std::vector<const Party*> open;
  for (const auto& [id, p] : parties)
    if (!p.set.priv && !p.started) open.push_back(&p);
  // Sorting by creation order is needed because unordered_map iterates in no fixed order.
  std::sort(open.begin(), open.end(), [](const Party* a, const Party* b) { return a->order < b->order; });
  json::Writer w;
  w.begin().field("t", "plist").key("list");
  auto& o = w.inner();
  o.StartArray();
  for (const Party* p : open) {
    o.StartObject();
    o.Key("id");
    o.String(p->id.c_str());
    o.Key("host");
    o.String(conns.at(p->leader).user.c_str());
    o.Key("n");
    o.Int(static_cast<int>(p->members.size()));
    o.Key("limit");
    o.Int(p->set.limit);
    o.Key("diff");
    o.String(p->set.diff.c_str());
    o.EndObject();
  }
  o.EndArray();
  send(c.cid, w.end());
}

void Hub::onJoinId(Conn& c, const Value& m) {
  // A missing or non-text id becomes the empty string, which names no party, so join then answers
  // "login" or "code".
  auto it = parties.find(std::string(json::text(m, "id")));
  join(c, it == parties.end() ? nullptr : &it->second);
}

void Hub::onJoinCode(Conn& c, const Value& m) {
  std::string_view code = json::text(m, "code");
  // Login is checked before the code's form, so a connection that is not logged in gets "login"
  // even for a malformed code.
  if (!c.account) return perr(c, "login");
  if (!validCode(code)) return perr(c, "badcode");
  auto it = byCode.find(std::string(code));
  // Relies on every byCode entry naming a live party; otherwise operator[] would insert an empty
  // one.
  join(c, it == byCode.end() ? nullptr : &parties[it->second]);
}

void Hub::join(Conn& c, Party* p) {
  if (!c.account) return perr(c, "login");
  if (!p) return perr(c, "code");
  // Also matches c itself, so rejoining one's own party gives "same".
  bool sameAccount = std::any_of(p->members.begin(), p->members.end(),
                                 [&](const std::string& cid) { return conns.at(cid).account == c.account; });
  if (sameAccount) return perr(c, "same");
  if (p->started) return perr(c, "started");
  // With limit 4 and 4 members the answer is "full".
  if (static_cast<int>(p->members.size()) >= p->set.limit) return perr(c, "full");
  // Because of the "same" check, c is not in p, so leaveParty only touches c's previous party; the
  // id is copied before leaving so the lookup afterwards needs nothing from p.
  std::string id = p->id;
  leaveParty(c);
  auto it = parties.find(id);  // leaving may have ended another party, never this one
  it->second.members.push_back(c.cid);
  c.party = id;
  announce(it->second);
}

void Hub::onSet(Conn& c, const Value& m) {
  Party* p = leading(c);
  if (!p) return;
  if (p->started) return perr(c, "started");
  auto s = m.FindMember("set");
  // Exactly one setting per request, e.g. {"set":{"limit":3}}.
  if (s == m.MemberEnd() || !s->value.IsObject() || s->value.MemberCount() != 1) return perr(c, "bad");
  const auto& [name, v] = *s->value.MemberBegin();
  std::string_view key = json::view(name);
  if (key == "diff") {
    if (!validDiff(v)) return perr(c, "bad");
    if (json::view(v) == "hard" && !beatNormal(c)) return perr(c, "lock");
    p->set.diff = json::view(v);
  } else if (key == "limit") {
    if (!validLimit(v)) return perr(c, "bad");
    // Lowering below the current head count is refused: limit 2 with 3 members gives "full".
    if (v.GetInt() < static_cast<int>(p->members.size())) return perr(c, "full");
    p->set.limit = v.GetInt();
  } else if (key == "priv") {
    if (!v.IsBool()) return perr(c, "bad");
    p->set.priv = v.GetBool();
  } else if (key == "code") {
    if (!v.IsString() || !validCode(json::view(v))) return perr(c, "badcode");
    std::string code(json::view(v));
    auto holder = byCode.find(code);
    // Picking the party's own current code is allowed; the old entry is erased and the same code
    // put back.
    if (holder != byCode.end() && holder->second != p->id) return perr(c, "taken");
    byCode.erase(p->code);
    p->code = code;
    byCode[code] = p->id;
  } else {
    return perr(c, "bad");
  }
  announce(*p);
}

// The kicked connection is removed before announce, so it gets only "kicked" while the rest get
// the new record; this works during a run too.
void Hub::onKick(Conn& c, const Value& m) {
  Party* p = leading(c);
  if (!p) return;
  std::string target(json::text(m, "cid"));
  auto at = std::find(p->members.begin(), p->members.end(), target);
  if (target == c.cid || at == p->members.end()) return perr(c, "bad");
  p->members.erase(at);
  conns.at(target).party.clear();
  json::Writer w;
  w.begin().field("t", "kicked");
  send(target, w.end());
  announce(*p);
}

void Hub::onStart(Conn& c, const Value&) {
  Party* p = leading(c);
  if (!p) return;
  if (p->started) return perr(c, "started");
  // A started party refuses joins and settings and leaves the public list until onEnd clears the
  // flag.
  p->started = true;
  json::Writer w;
  w.begin().field("t", "start").field("host", p->leader).key("members");
  writeMembersAndSet(w.inner(), *p);
  // One seed is drawn per start and every member gets the same message, so all members receive the
  // same value.
  w.field("seed", static_cast<unsigned>(crypto::randomSeed()));
  Bytes message = w.end();
  logLine("party-start party=" + p->id + " members=" + std::to_string(p->members.size()));
  for (const std::string& cid : p->members) send(cid, message);
}

void Hub::onLeave(Conn& c, const Value&) { leaveParty(c); }

// Only the host ends a run; the party is then back in its lobby.
void Hub::onEnd(Conn& c, const Value&) {
  // Non-leaders and connections outside a party are ignored without reply, and no member is told.
  auto it = parties.find(c.party);
  if (it != parties.end() && it->second.leader == c.cid) it->second.started = false;
}

void Hub::leaveParty(Conn& c) {
  auto it = parties.find(c.party);
  // Clearing first makes this a no-op for a connection outside any party, so create, join and
  // leave can all call it.
  c.party.clear();
  if (it == parties.end()) return;
  Party& p = it->second;
  // A leaving leader ends the party: every other member gets a null party with why "host" and
  // loses its party id, the code is freed, and the leaver itself gets nothing.
  if (p.leader == c.cid) {
    json::Writer w;
    w.begin().field("t", "party").null("p").field("why", "host");
    Bytes gone = w.end();
    for (const std::string& cid : p.members)
      if (cid != c.cid) {
        conns.at(cid).party.clear();
        send(cid, gone);
      }
    logLine("party-end party=" + p.id);
    byCode.erase(p.code);
    parties.erase(it);
    return;
  }
  // A leaving member is removed before announce, so only those who stay get the new record.
  std::erase(p.members, c.cid);
  announce(p);
}

// Delivered only inside the sender's own party and never back to the sender; `d` is passed on as it came.
void Hub::onRelay(Conn& c, const Value& m) {
  // Relay errors use err, not perr.
  auto it = parties.find(c.party);
  if (it == parties.end()) return err(c, "party");
  auto d = m.FindMember("d");
  if (d == m.MemberEnd() || !d->value.IsObject()) return err(c, "bad");
  std::string_view to = json::text(m, "to");
  const Party& p = it->second;
  json::Writer w;
  w.begin().field("t", "rel").field("from", c.cid).value("d", d->value);
  Bytes message = w.end();
  // "to" is "others", "host" or a member's connection id; a host sending to "host" gets silence,
  // while its own id, a stranger's id or a missing "to" gets "to".
  if (to == "others") {
    for (const std::string& cid : p.members)
      if (cid != c.cid) send(cid, message);
  } else if (to == "host") {
    if (p.leader != c.cid) send(p.leader, message);
  } else if (to != c.cid && std::find(p.members.begin(), p.members.end(), to) != p.members.end()) {
    send(std::string(to), message);
  } else {
    err(c, "to");
  }
}

}  // namespace dmserver
