// Small helpers over RapidJSON for reading fields of a message and writing one message object.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>
#include <string>
#include <string_view>

namespace dmserver::json {

inline std::string_view view(const rapidjson::Value& v) { return {v.GetString(), v.GetStringLength()}; }

inline bool isText(const rapidjson::Value& m, const char* key) {
  auto it = m.FindMember(key);
  return it != m.MemberEnd() && it->value.IsString();
}

// The field's text, or empty when it is missing or not text.
inline std::string_view text(const rapidjson::Value& m, const char* key) {
  auto it = m.FindMember(key);
  return it != m.MemberEnd() && it->value.IsString() ? view(it->value) : std::string_view();
}

inline std::string serialize(const rapidjson::Value& v) {
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> w(out);
  v.Accept(w);
  return {out.GetString(), out.GetSize()};
}

// Writes one object; every text goes through the writer's escaping, so player text stays data.
class Writer {
 public:
  Writer() : w(out) {}
  Writer& begin() {
    w.StartObject();
    return *this;
  }
  Writer& key(std::string_view k) {
    w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
    return *this;
  }
  Writer& field(std::string_view k, std::string_view v) {
    key(k);
    w.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
    return *this;
  }
  Writer& field(std::string_view k, const char* v) { return field(k, std::string_view(v)); }
  Writer& field(std::string_view k, const std::string& v) { return field(k, std::string_view(v)); }
  Writer& field(std::string_view k, bool v) {
    key(k);
    w.Bool(v);
    return *this;
  }
  Writer& field(std::string_view k, unsigned v) {
    key(k);
    w.Uint(v);
    return *this;
  }
  Writer& null(std::string_view k) {
    key(k);
    w.Null();
    return *this;
  }
  // A value that is already JSON text this server wrote.
  Writer& raw(std::string_view k, std::string_view jsonText) {
    key(k);
    w.RawValue(jsonText.data(), jsonText.size(), rapidjson::kObjectType);
    return *this;
  }
  Writer& value(std::string_view k, const rapidjson::Value& v) {
    key(k);
    v.Accept(w);
    return *this;
  }
  rapidjson::Writer<rapidjson::StringBuffer>& inner() { return w; }
  std::shared_ptr<const std::string> end() {
    w.EndObject();
    return std::make_shared<const std::string>(out.GetString(), out.GetSize());
  }

 private:
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> w;
};

}  // namespace dmserver::json
