// The web view window on WebKitGTK: page functions through script message
// handlers, start-up scripts injected at document start.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <rapidjson/document.h>

#include <map>

#include "../../core/app.h"
#include "../window.h"

namespace drevmoor {

namespace {

// Must match the signal detail "script-message-received::dmCall" and the messageHandlers property
// used by stub.
constexpr const char* channel = "dmCall";

// A page function that posts its call and returns a promise settled when the
// native side answers.
std::string stub(const std::string& name) {
  // Each call takes the next id and keeps its promise resolver in __dmCalls.p until onCall's reply
  // runs it. The arguments are sent as a JSON string inside the JSON message, which onCall
  // requires.
  return "(function(){var w=window,c=w.__dmCalls||(w.__dmCalls={n:0,p:{}});"
         "w[" + jsonString(name) + "]=function(){var id=++c.n,"
         "args=JSON.stringify(Array.prototype.slice.call(arguments));"
         "return new Promise(function(ok){c.p[id]=ok;"
         "w.webkit.messageHandlers." + std::string(channel) + ".postMessage(JSON.stringify("
         "{id:id,name:" + jsonString(name) + ",args:args}));});};})();";
}

// Paints a window's own background black.
void blacken(GtkWidget* w) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background-color: #000000; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference to the provider, so the local one is dropped here.
  g_object_unref(css);
}

class gtkWindow final : public webWindow {
 public:
  gtkWindow(const windowOptions& options) {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", options.profileDir.c_str(),
        "base-cache-directory", (options.profileDir + "/cache").c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    // The context has its own reference to the data manager, so this local one can go.
    g_object_unref(data);
    content = webkit_user_content_manager_new();
    // The channel is registered before its signal is connected, so messages from the first page
    // already reach onCall.
    webkit_user_content_manager_register_script_message_handler(content, channel);
    g_signal_connect(content, "script-message-received::dmCall", G_CALLBACK(onCall), this);
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                        "user-content-manager", content, nullptr));
    g_object_unref(context);

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Pages may start audio or video without a click first.
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    g_signal_connect(view, "permission-request", G_CALLBACK(onPermission), nullptr);

    // Black from the first frame: the view and the window behind it, before any page has drawn.
    const GdkRGBA black{0, 0, 0, 1};
    webkit_web_view_set_background_color(view, &black);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    blacken(window);
    gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
    // Relies on window having been created just above.
    centre(options.width, options.height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Keys go to the page whenever the window has focus.
    g_signal_connect(window, "focus-in-event", G_CALLBACK(onFocus), view);
    // onDestroy clears window, so the destructor does not destroy it a second time.
    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), this);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(GTK_WIDGET(view));
  }

  ~gtkWindow() override {
    if (window) {
      // The handlers are disconnected first, so onDestroy cannot run against an object that is
      // already being destroyed.
      g_signal_handlers_disconnect_by_data(window, this);
      gtk_widget_destroy(window);
    }
    g_object_unref(content);
  }

  void* handle() override { return window; }

  void bind(const std::string& name, binding fn) override {
    // Binding the same name again replaces the function but adds a second stub script.
    bindings[name] = std::move(fn);
    init(stub(name));
  }

  void init(const std::string& script) override {
    // Scripts are added to the top frame at document start and affect only loads that begin after
    // this call.
    WebKitUserScript* s = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, s);
    webkit_user_script_unref(s);
  }

  void navigate(const std::string& url) override { webkit_web_view_load_uri(view, url.c_str()); }

  void run() override {
    // After the window was destroyed the loop is not entered, and run returns at once.
    if (window) gtk_main();
  }

  void dispatch(std::function<void()> fn) override {
    // The function is copied to the heap. The destroy notifier frees it after runQueued runs once
    // on the main loop.
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, runQueued, new std::function<void()>(std::move(fn)),
                    [](gpointer f) { delete static_cast<std::function<void()>*>(f); });
  }

  void terminate() override { gtk_main_quit(); }

 private:
  void centre(int width, int height) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    // For example, a 1920x1080 monitor at 0,0 and a 1280x720 window give the position 320,180.
    gtk_window_move(GTK_WINDOW(window), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  }

  static gboolean runQueued(gpointer f) {
    (*static_cast<std::function<void()>*>(f))();
    return G_SOURCE_REMOVE;
  }

  static void onCall(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    auto* w = static_cast<gtkWindow*>(self);
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    rapidjson::Document call;
    call.Parse(text);
    g_free(text);
    // A malformed message is dropped without a reply, and that page promise never settles.
    if (call.HasParseError() || !call.IsObject() || !call.HasMember("id") || !call["id"].IsUint() ||
        !call.HasMember("name") || !call["name"].IsString() || !call.HasMember("args") || !call["args"].IsString())
      return;
    auto found = w->bindings.find(call["name"].GetString());
    if (found == w->bindings.end()) return;
    // The binding's text is pasted into the reply script as an expression, e.g. "true" or "null".
    std::string value = found->second(call["args"].GetString());
    // The resolver is deleted before it is called, so each id settles once. An unknown id is
    // skipped by the if(ok) test.
    std::string reply = "(function(c){var ok=c.p[" + std::to_string(call["id"].GetUint()) + "];delete c.p[" +
                        std::to_string(call["id"].GetUint()) + "];if(ok)ok(" + value + ");})(window.__dmCalls);";
    webkit_web_view_evaluate_javascript(w->view, reply.c_str(), static_cast<gssize>(reply.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  static gboolean onPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // Mouse look needs pointer lock; every other request gets the default answer.
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
    // FALSE leaves every other request to WebKit's default handling.
    return FALSE;
  }

  static gboolean onFocus(GtkWidget*, GdkEvent*, gpointer view) {
    gtk_widget_grab_focus(GTK_WIDGET(view));
    // FALSE lets the focus event go on to GTK's own handlers.
    return FALSE;
  }

  static void onDestroy(GtkWidget*, gpointer self) {
    static_cast<gtkWindow*>(self)->window = nullptr;
    // Closing the window ends gtk_main, so run returns and launch finishes.
    gtk_main_quit();
  }

  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  std::map<std::string, binding> bindings;
};

}  // namespace

// Built from the linked WebKitGTK's numbers, so it is never empty and launch's runtime check
// passes.
std::string webViewVersion() {
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

std::unique_ptr<webWindow> openWindow(const windowOptions& options) {
  // Without a display no window is made, and launch shows its window error.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<gtkWindow>(options);
}

}  // namespace drevmoor
