// The launcher's start-up, from the web view check to the end of the message loop.
#pragma once

#include <string>
#include <string_view>

#include "server.h"

namespace drevmoor {

struct launchSettings {
  std::string server;           // the server slot's address, trimmed
  std::string key;              // the update-key slot's text, trimmed
  std::string_view embedded;    // the game document built into the program
  std::string appData;          // the app-data folder
  httpServer::observer watch;   // sees each request to the local server
};

// "Drevmoor" under LOCALAPPDATA when that is set, else under the user's data
// folder (XDG_DATA_HOME, or ~/.local/share).
std::string appDataFolder();

// Runs the launcher; the process's exit code.
int launch(const launchSettings& settings);

}  // namespace drevmoor
