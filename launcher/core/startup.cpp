// Start-up in order: runtime check, app-data folder (without a stale temporary
// copy), document in force, updater, local server, window, bound functions, app
// object, full screen, boot page.
#include "startup.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "../platform/fullscreen.h"
#include "../platform/savefile.h"
#include "../platform/shell.h"
#include "../platform/window.h"
#include "app.h"

namespace drevmoor {

namespace {

// The title of every message box and of the window opened below.
constexpr std::string_view caption = "Drevmoor";
constexpr std::string_view folderName = "Drevmoor";
// The web view keeps its profile in this subfolder of the app-data folder, beside the saved
// document.
constexpr std::string_view profileName = "WebView2";
constexpr std::string_view savedName = "game.html";
constexpr int windowWidth = 1280, windowHeight = 720;
constexpr std::string_view runtimePage = "https://developer.microsoft.com/microsoft-edge/webview2/";

constexpr std::string_view noRuntime =
    "Drevmoor needs Microsoft Edge WebView2 to run. It is free, from Microsoft, and already on most "
    "Windows 10 and 11 PCs.\n\nOpen the download page now? (Install it, then start Drevmoor again.)";
constexpr std::string_view noPort = "Drevmoor could not start (no free local port).";
constexpr std::string_view noWindow =
    "Drevmoor could not open its window (WebView2 failed to start). Restarting the PC usually fixes this.";

// An unset variable and one set to empty text both give "", so appDataFolder falls through to the
// next choice in either case.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The first argument of a bound call when it is a JSON true or false.
std::optional<bool> flagArgument(const std::string& arguments) {
  rapidjson::Document args;
  args.Parse(arguments.c_str(), arguments.size());
  // Only a JSON array whose first element is a bool gives a value: "[true]" gives true and
  // "[false,1]" gives false, while "[1]", "[]", "{}" or bad JSON give nullopt.
  if (args.HasParseError() || !args.IsArray() || args.Empty() || !args[0].IsBool()) return std::nullopt;
  return args[0].GetBool();
}

}  // namespace

std::string appDataFolder() {
  namespace fs = std::filesystem;
  std::string base = env("LOCALAPPDATA");
  if (base.empty()) base = env("XDG_DATA_HOME");
  // With LOCALAPPDATA and XDG_DATA_HOME both empty and HOME=/home/u, the result is
  // /home/u/.local/share/Drevmoor; an empty HOME leaves the relative path .local/share/Drevmoor.
  if (base.empty()) base = (fs::path(env("HOME")) / ".local" / "share").string();
  return (fs::path(base) / folderName).string();
}

int launch(const launchSettings& settings) {
  namespace fs = std::filesystem;
  // An empty runtime version ends the launch with exit code 1 before anything is written to disk.
  if (webViewVersion().empty()) {
    if (messageBox(std::string(noRuntime), std::string(caption), boxYesNo) == answerYes)
      openURL(std::string(runtimePage));
    return 1;
  }

  // Folder errors are ignored. If the saved copy then cannot be read, chooseDocument falls back to
  // the embedded document.
  std::error_code ignored;
  fs::path folder = settings.appData;
  // create_directories returns true only when it made a folder, so the mode is set on a new folder
  // and never changed on an existing one.
  if (fs::create_directories(folder, ignored))
    fs::permissions(folder, fs::perms(0755), ignored);
  std::string saved = (folder / savedName).string();
  // This runs before the updater thread starts. A temporary copy found here comes from another
  // launch, and one still locked by its writer is kept.
  removeStaleTemporary(saved);

  // The detached updater holds its own copy of this pointer, so the store outlives launch while a
  // download is still running.
  auto store = std::make_shared<gameStore>(chooseDocument(settings.embedded, saved));
  // Detached: an unfinished download ends with the process.
  std::thread([store, update = updateSettings{settings.server, saved, settings.key, {}}] {
    store->update(update);
  }).detach();

  std::optional<listener> port = listenFirstFree(firstPort, portCount);
  if (!port) {
    messageBox(std::string(noPort), std::string(caption), boxError);
    return 1;
  }
  // The server answers from the same store that the updater may replace at any time.
  httpServer server(*port, *store, settings.watch, deadlinesFromEnvironment());

  std::unique_ptr<webWindow> window =
      openWindow({std::string(caption), windowWidth, windowHeight, (folder / profileName).string()});
  if (!window) {
    messageBox(std::string(noWindow), std::string(caption), boxError);
    return 1;
  }
  void* handle = window->handle();
  // The bindings capture full and window by reference. This is only valid because window.reset()
  // below destroys the bindings while both are still in scope.
  fullscreen full;

  // Both calls return at once; their work runs on the window's thread afterwards.
  window->bind("dmFullscreen", [&window, &full, handle](const std::string& arguments) -> std::string {
    std::optional<bool> on = flagArgument(arguments);
    // The returned text becomes the value of the page's promise, so it must be a JSON/script
    // literal.
    if (!on) return "null";
    // The flag is copied into the task because the task runs after this call has returned. The
    // reply gives the state requested, not one already reached.
    window->dispatch([&full, handle, on = *on] { full.set(handle, on); });
    return *on ? "true" : "false";
  });
  window->bind("dmQuit", [&window](const std::string&) -> std::string {
    // Stopping is queued instead of done here, so the binding can return its reply first.
    window->dispatch([&window] { window->terminate(); });
    return "null";
  });
  // Registered before navigate so the script is in place when the boot page starts loading.
  window->init(appScript(settings.server));
  full.set(handle, true);
  window->navigate("http://127.0.0.1:" + std::to_string(server.port()) + "/boot");
  // Blocks until the loop is stopped by dmQuit or by closing the window.
  window->run();
  window.reset();
  return 0;
}

}  // namespace drevmoor
