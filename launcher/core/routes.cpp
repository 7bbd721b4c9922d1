// Answers for the local server's routes.
#include "routes.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bootpage.h"

namespace drevmoor {

namespace {

constexpr std::string_view htmlType = "text/html; charset=utf-8";
constexpr std::string_view notFound = "404 page not found";

// The path of an origin-form or absolute-form request target, without its query.
std::string_view pathOf(std::string_view target) {
  if (size_t scheme = target.find("://"); scheme != std::string_view::npos && !target.starts_with('/')) {
    size_t slash = target.find('/', scheme + 3);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  // The query or fragment is dropped, so "/boot-state?t=1" routes as "/boot-state". With neither
  // present, find_first_of gives npos and the whole path is kept.
  return target.substr(0, target.find_first_of("?#"));
}

document text(std::string_view s) { return std::make_shared<const std::string>(s); }

}  // namespace

// The writer escapes the message, so a quote or control character in it cannot end the JSON string
// early.
std::string bootStateJSON(const bootState& state) {
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> json(out);
  json.StartObject();
  json.Key("message");
  json.String(state.message.data(), static_cast<rapidjson::SizeType>(state.message.size()));
  json.Key("ready");
  json.Bool(state.ready);
  json.EndObject();
  return out.GetString();
}

answer route(std::string_view target, const gameStore& store) {
  std::string_view path = pathOf(target);
  // The game document at "/" is the only answer marked no-store.
  if (path == "/") return {200, std::string(htmlType), true, store.get()};
  // The boot page is wrapped once, on first use, and that same shared document is sent for every
  // later request.
  static const document boot = text(bootPage);
  if (path == "/boot") return {200, std::string(htmlType), false, boot};
  // The boot state is read and serialized fresh for each request, so the polling page sees every
  // change.
  if (path == "/boot-state") return {200, "application/json", false, text(bootStateJSON(store.state()))};
  return {404, "text/plain; charset=utf-8", false, text(notFound)};
}

}  // namespace drevmoor
