// HTTP and WebSocket on one port: the site's files over HTTP, the game protocol at "/ws".
#pragma once

#include "../settings.h"
#include "../site/site.h"
#include "../store/store.h"

namespace dmserver {

// Serves until SIGTERM or SIGINT, then closes every WebSocket with a close frame and returns.
// Returns false when the port cannot be opened.
bool serve(const Settings& settings, Store& store, const Site& site);

}  // namespace dmserver
