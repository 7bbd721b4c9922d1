// The web view window shell: one backend per platform behind this interface.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace drevmoor {

struct windowOptions {
  std::string title;
  int width, height;        // centred on the screen
  std::string profileDir;   // the web view's user-data folder
};

class webWindow {
 public:
  // Takes the call's arguments as a JSON array text and returns a JSON value
  // text; the page receives it later as the result of a pending call.
  using binding = std::function<std::string(const std::string& arguments)>;

  virtual ~webWindow() = default;
  // The native window: a GtkWindow* or an HWND.
  virtual void* handle() = 0;
  // Makes name a page function that calls fn on the window's thread.
  virtual void bind(const std::string& name, binding fn) = 0;
  // A script run before the page's own scripts on every navigation.
  virtual void init(const std::string& script) = 0;
  virtual void navigate(const std::string& url) = 0;
  // Runs the message loop until the window closes or terminate() is called.
  virtual void run() = 0;
  // Queues fn for the window's thread; safe from any thread.
  virtual void dispatch(std::function<void()> fn) = 0;
  // Ends the message loop (on the window's thread).
  virtual void terminate() = 0;
};

// The installed web view runtime's version; empty when there is none.
std::string webViewVersion();

// Nothing when the window cannot be created.
std::unique_ptr<webWindow> openWindow(const windowOptions& options);

}  // namespace drevmoor
