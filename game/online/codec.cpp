// Game messages as JSON text. Everything that arrives comes from another player's machine, so every field is read
// with its type checked, every number must be finite, and anything out of shape drops the whole message.
#include "codec.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>

namespace dm {

namespace {
// parseObject refuses any text longer than this before parsing, so an oversized message never
// reaches the parser.
constexpr size_t MAX_MSG = 16384;  // bytes: far above any real message
constexpr size_t MAX_TEXT = 64;    // a connection id, a name, a state
// Ids must lie in 0..2^30. integer() checks the range before converting to int, so the conversion
// can never overflow.
constexpr int MAX_ID = 1 << 30;
// Snapshot states must be 0..7, so one code per entity state fits.
constexpr int STATE_CODES = 8;     // roaming .. fetching
// Both list limits reject the whole list, not just its tail: 17 results or 17 members make the
// message fail.
constexpr size_t MAX_RESULTS = 16;
constexpr size_t MAX_MEMBERS = 16;

using Val = rapidjson::Value;

// A missing member gives nullptr. Every reader below treats nullptr as a failure, so a missing
// required field drops the message. Callers only pass objects, since each checks IsObject or
// parseObject has done so.
const Val* field(const Val& o, const char* name) {
  const auto it = o.FindMember(name);
  return it == o.MemberEnd() ? nullptr : &it->value;
}

// Integers and doubles both pass IsNumber and come out as double. Anything that is not finite is
// refused.
bool num(const Val* v, double& out) {
  if (!v || !v->IsNumber()) return false;
  out = v->GetDouble();
  return std::isfinite(out);
}

// Accepts only a whole number within lo..hi. For example, 2.0 becomes 2, while 2.5 fails and -1
// fails when lo is 0. The range test comes before the cast, so int(d) is always defined.
bool integer(const Val* v, int& out, int lo, int hi) {
  double d;
  if (!num(v, d) || d != std::floor(d) || d < lo || d > hi) return false;
  out = int(d);
  return true;
}

// The length is in bytes and is at most MAX_TEXT. Assigning by length keeps any embedded NUL
// bytes.
bool text(const Val* v, std::string& out) {
  if (!v || !v->IsString() || v->GetStringLength() > MAX_TEXT) return false;
  out.assign(v->GetString(), v->GetStringLength());
  return true;
}

// A flag: true or false, or the numbers 1 and 0.
bool flag(const Val* v, bool& out) {
  // The comma expression stores the value and then returns true.
  if (v && v->IsBool()) return out = v->GetBool(), true;
  int i;
  // Only 0 or 1 pass, so 2 or 0.5 reject the flag.
  if (!integer(v, i, 0, 1)) return false;
  out = i == 1;
  return true;
}

// An id that may be null (none).
bool idOrNull(const Val* v, int& out) {
  // An absent field and a JSON null both mean "none", stored as -1. The encoder's idOrNull writes
  // null for any negative id, so the two sides match.
  if (!v || v->IsNull()) return out = -1, true;
  return integer(v, out, 0, MAX_ID);
}

// Matches the text against ITEM_KEYS. A decoded type is therefore always a valid index, which lets
// encodeMsg look up ITEM_KEYS[type] safely.
bool itemType(const Val* v, int& out) {
  std::string key;
  if (!text(v, key)) return false;
  for (int t = 0; t < IT_COUNT; t++)
    if (key == ITEM_KEYS[t]) return out = t, true;
  return false;
}

bool kindOf(const Val* v, std::string& out) { return text(v, out) && (out == "rust" || out == "item"); }

bool readItem(const Val* v, Item& it) {
  return v && v->IsObject() && integer(field(*v, "id"), it.id, 0, MAX_ID) && itemType(field(*v, "type"), it.type) &&
         num(field(*v, "x"), it.x) && num(field(*v, "y"), it.y);
}

// Exactly three entries are required, one per entity slot. An entry that is not an array is
// skipped, so its `set` stays false and takeSnap leaves that entity alone. Any malformed array
// entry fails the whole snapshot. For example, [1.5,2,3,0,1] gives x 1.5, y 2, state 3, no target
// and stun on.
bool readSnap(const Val* v, Msg& m) {
  if (!v || !v->IsArray() || v->Size() != 3) return false;
  for (rapidjson::SizeType i = 0; i < 3; i++) {
    const Val& e = (*v)[i];
    SnapEnt& s = m.ents[i];
    if (!e.IsArray()) continue;
    if (e.Size() < 3 || !num(&e[0], s.x) || !num(&e[1], s.y) || !integer(&e[2], s.state, 0, STATE_CODES - 1))
      return false;
    int none = 0;
    // The optional fourth element may be null, the number 0 or a connection id string. `none` is
    // scratch that only proves the number is exactly 0. Anything else is refused.
    if (e.Size() > 3 && !e[3].IsNull() && !(integer(&e[3], none, 0, 0) || text(&e[3], s.tgt))) return false;
    if (e.Size() > 4 && !flag(&e[4], s.stun)) return false;
    s.set = true;
  }
  return true;
}

// Appends to `out`. decodeMsg resets the whole Msg first, so the list starts empty. Each result
// needs both a name and a state text.
bool readResults(const Val* v, std::vector<Result>& out) {
  if (!v || !v->IsArray() || v->Size() > MAX_RESULTS) return false;
  for (const Val& r : v->GetArray()) {
    Result res;
    if (!r.IsObject() || !text(field(r, "name"), res.name) || !text(field(r, "s"), res.s)) return false;
    out.push_back(res);
  }
  return true;
}

// Reads the body that belongs to the kind already read into m.k. An unknown kind returns false, so
// the whole message is dropped.
bool readBody(const Val& o, Msg& m) {
  const std::string& k = m.k;
  if (k == "st") {
    // The position counts as present only when x is a finite number. Once it is, y and the angle
    // become required. An absent or non-numeric x leaves hasPos false and the rest unread.
    m.hasPos = num(field(o, "x"), m.x);
    if (m.hasPos && (!num(field(o, "y"), m.y) || !num(field(o, "a"), m.a))) return false;
    // Optional fields: absence is fine, but a present field of the wrong type fails the message.
    if (const Val* p = field(o, "p"); p && !num(p, m.p)) return false;
    if (const Val* l = field(o, "l"); l && !flag(l, m.l)) return false;
    if (const Val* h = field(o, "h"); h && !flag(h, m.h)) return false;
    // A non-string `s` is ignored rather than refused. A string longer than MAX_TEXT still fails.
    if (const Val* s = field(o, "s"); s && s->IsString() && !text(s, m.s)) return false;
    return true;
  }
  if (k == "snap") return readSnap(field(o, "e"), m);
  // "pick" and "took" share kind and id. Only "took" also needs the taker and may carry the count
  // n.
  if (k == "pick" || k == "took") {
    if (!kindOf(field(o, "kind"), m.kind) || !integer(field(o, "id"), m.id, 0, MAX_ID)) return false;
    if (k == "pick") return true;
    if (!text(field(o, "by"), m.by)) return false;
    if (const Val* n = field(o, "n"); n && !integer(n, m.n, 0, MAX_ID)) return false;
    return true;
  }
  if (k == "drop") return itemType(field(o, "type"), m.type) && num(field(o, "x"), m.x) && num(field(o, "y"), m.y);
  if (k == "merge") return idOrNull(field(o, "iid"), m.iid) && idOrNull(field(o, "pid"), m.pid);
  if (k == "place") {
    const Val* sec = field(o, "secret");
    return num(field(o, "x"), m.x) && num(field(o, "y"), m.y) && (!sec || flag(sec, m.secret));
  }
  // `e` is limited to 0..2 because receivers use it directly as an index into the three entities.
  if (k == "saved" || k == "caught" || k == "grab") return integer(field(o, "e"), m.e, 0, 2);
  if (k == "item") return readItem(field(o, "it"), m.it);
  if (k == "merged")
    return idOrNull(field(o, "iid"), m.iid) && idOrNull(field(o, "pid"), m.pid) && readItem(field(o, "it"), m.it) &&
           text(field(o, "by"), m.by);
  // The placed phone arrives as a nested object. Its secret flag is optional.
  if (k == "ph") {
    const Val* ph = field(o, "ph");
    if (!ph || !ph->IsObject()) return false;
    const Val* sec = field(*ph, "secret");
    return integer(field(*ph, "id"), m.ph.id, 0, MAX_ID) && num(field(*ph, "x"), m.ph.x) &&
           num(field(*ph, "y"), m.ph.y) && text(field(*ph, "owner"), m.ph.owner) && (!sec || flag(sec, m.ph.secret));
  }
  if (k == "ring" || k == "prank" || k == "phend") return integer(field(o, "id"), m.id, 0, MAX_ID);
  // "spot" carries nothing beyond its kind.
  if (k == "spot") return true;
  if (k == "end") return readResults(field(o, "res"), m.res);
  return false;
}

// Each member needs both a connection id and a name. One bad entry refuses the whole list.
bool readMembers(const Val* v, std::vector<Member>& out) {
  if (!v || !v->IsArray() || v->Size() > MAX_MEMBERS) return false;
  for (const Val& m : v->GetArray()) {
    Member one;
    if (!m.IsObject() || !text(field(m, "cid"), one.cid) || !text(field(m, "name"), one.name)) return false;
    out.push_back(one);
  }
  return true;
}

// Parses a whole text as one object, without recursion however deep it nests.
bool parseObject(std::string_view json, rapidjson::Document& doc) {
  if (json.size() > MAX_MSG) return false;
  doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
  return !doc.HasParseError() && doc.IsObject();
}

// Writing: positions and angles of the frequent messages to 1/100.
double r2(double v) { return std::round(v * 100) / 100; }

// Each helper writes a key followed by its value, so callers must open and close objects and
// arrays around them in matching pairs.
struct Out {
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w{buf};
  void key(const char* k) { w.Key(k); }
  // The comma operator sequences the two calls: key, then value.
  void str(const char* k, const std::string& v) { key(k), w.String(v.data(), rapidjson::SizeType(v.size())); }
  void num(const char* k, double v) { key(k), w.Double(v); }
  void integer(const char* k, int v) { key(k), w.Int(v); }
  void idOrNull(const char* k, int v) {
    key(k);
    if (v < 0) w.Null();
    else w.Int(v);
  }
  // it.type must index ITEM_KEYS. Decoded items and host-made items both keep it in range.
  void item(const char* k, const Item& it) {
    key(k);
    w.StartObject();
    integer("id", it.id), str("type", ITEM_KEYS[it.type]), num("x", it.x), num("y", it.y);
    w.EndObject();
  }
};
}  // namespace

// `out` is reset first, so no field of an earlier message survives. The kind is read before the
// body because readBody dispatches on it.
bool decodeMsg(std::string_view json, Msg& out) {
  out = Msg{};
  rapidjson::Document doc;
  if (!parseObject(json, doc)) return false;
  const Val& o = doc;
  return text(field(o, "k"), out.k) && readBody(o, out);
}

// The host and members are required. The difficulty and seed are optional, and a bad one is
// skipped rather than failing. In that case diff stays empty and seed stays 0.
bool decodeStart(std::string_view json, Start& out) {
  out = Start{};
  rapidjson::Document doc;
  if (!parseObject(json, doc)) return false;
  const Val& o = doc;
  if (!text(field(o, "host"), out.host) || !readMembers(field(o, "members"), out.members)) return false;
  if (const Val* set = field(o, "set"); set && set->IsObject()) text(field(*set, "diff"), out.diff);
  if (double seed; num(field(o, "seed"), seed)) out.seed = seed;
  return true;
}

// `host` is written only when its text reads correctly. The member list is cleared even if parsing
// then fails.
bool decodeMembers(std::string_view json, std::string& host, std::vector<Member>& out) {
  out.clear();
  rapidjson::Document doc;
  if (!parseObject(json, doc)) return false;
  const Val& o = doc;
  return text(field(o, "host"), host) && readMembers(field(o, "members"), out);
}

// Writes the kind first and then only that kind's fields. An unknown kind yields just {"k":...}.
std::string encodeMsg(const Msg& m) {
  Out o;
  o.w.StartObject();
  o.str("k", m.k);
  const std::string& k = m.k;
  if (k == "st") {
    // Rounds to 1/100, so 3.14159 is sent as 3.14. The flags l and h go out as 1 and 0, which the
    // decoder's flag() accepts.
    o.num("x", r2(m.x)), o.num("y", r2(m.y)), o.num("a", r2(m.a)), o.num("p", r2(m.p));
    o.integer("l", m.l), o.str("s", m.s), o.integer("h", m.h);
  } else if (k == "snap") {
    o.key("e");
    o.w.StartArray();
    for (const SnapEnt& e : m.ents) {
      o.w.StartArray();
      o.w.Double(r2(e.x)), o.w.Double(r2(e.y)), o.w.Int(e.state);
      // No target is written as 0, which readSnap reads back as no target. stun is written as 0 or
      // 1.
      if (e.tgt.empty()) o.w.Int(0);
      else o.w.String(e.tgt.data(), rapidjson::SizeType(e.tgt.size()));
      o.w.Int(e.stun);
      o.w.EndArray();
    }
    o.w.EndArray();
  } else if (k == "pick" || k == "took") {
    o.str("kind", m.kind), o.integer("id", m.id);
    if (k == "took") {
      o.str("by", m.by);
      // The count is sent only for rust, matching the optional n on reading.
      if (m.kind == "rust") o.integer("n", m.n);
    }
  } else if (k == "drop") {
    o.str("type", ITEM_KEYS[m.type]), o.num("x", m.x), o.num("y", m.y);
  } else if (k == "merge") {
    o.idOrNull("iid", m.iid), o.idOrNull("pid", m.pid);
  } else if (k == "place") {
    // The secret flag is always written as a JSON bool, even when false.
    o.num("x", m.x), o.num("y", m.y), o.key("secret"), o.w.Bool(m.secret);
  } else if (k == "saved" || k == "caught" || k == "grab") {
    o.integer("e", m.e);
  } else if (k == "item") {
    o.item("it", m.it);
  } else if (k == "merged") {
    o.idOrNull("iid", m.iid), o.idOrNull("pid", m.pid), o.item("it", m.it), o.str("by", m.by);
  } else if (k == "ph") {
    o.key("ph");
    o.w.StartObject();
    o.integer("id", m.ph.id), o.num("x", m.ph.x), o.num("y", m.ph.y), o.str("owner", m.ph.owner);
    o.key("secret"), o.w.Bool(m.ph.secret);
    o.w.EndObject();
  } else if (k == "ring" || k == "prank" || k == "phend") {
    o.integer("id", m.id);
  } else if (k == "end") {
    o.key("res");
    o.w.StartArray();
    for (const Result& r : m.res) {
      o.w.StartObject();
      o.str("name", r.name), o.str("s", r.s);
      o.w.EndObject();
    }
    o.w.EndArray();
  }
  o.w.EndObject();
  // The copy takes the buffer's byte length, so its contents are not cut at a NUL.
  return std::string(o.buf.GetString(), o.buf.GetSize());
}

}  // namespace dm
