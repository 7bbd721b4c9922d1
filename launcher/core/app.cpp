// The app object's JSON text and the script that defines it on every page.
#include "app.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace drevmoor {

namespace {

constexpr std::string_view appVersion = "1.0";

}  // namespace

std::string jsonString(std::string_view s) {
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> json(out);
  json.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
  return out.GetString();
}

std::string appJSON(std::string_view server) {
  return R"({"app":)" + jsonString(appVersion) + R"(,"full":true,"server":)" + jsonString(server) + "}";
}

std::string appScript(std::string_view server) {
  // The JSON text travels as a string literal, so no address can break out of it.
  return "(function(){var a=JSON.parse(" + jsonString(appJSON(server)) +
         ");"
         "a.fullscreen=function(on){a.full=!!on;return dmFullscreen(a.full);};"
         "a.quit=function(){return dmQuit();};"
         "window.DM_APP=a;})();";
}

}  // namespace drevmoor
