// The app object that the game page finds as DM_APP.
#pragma once

#include <string>
#include <string_view>

namespace drevmoor {

// s as a JSON string literal, which is also a safe JavaScript string literal.
std::string jsonString(std::string_view s);

// {"app":"1.0","full":true,"server":"..."}: keys in this order, no spaces.
std::string appJSON(std::string_view server);

// The start-up script that defines DM_APP from that text before any page script.
std::string appScript(std::string_view server);

}  // namespace drevmoor
