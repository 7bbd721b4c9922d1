// The real Linux launcher under Xvfb: full-screen window, boot page into the
// game document, DM_APP before the page's scripts, full screen off, quit, and a
// screenshot of the game kept as an artifact.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>

#include <condition_variable>
#include <deque>
#include <set>
#include <thread>

#include "fixtures.h"
#include "testserver.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

constexpr int screenW = 1920, screenH = 1080;
// How long the page's request for its next command is held open.
constexpr auto pollWait = 1s;
using clock_ = std::chrono::steady_clock;

template <class F>
bool waitFor(F condition, std::chrono::milliseconds limit) {
  for (auto end = clock_::now() + limit; clock_::now() < end; std::this_thread::sleep_for(50ms))
    if (condition()) return true;
  return condition();
}

// An X server of our own on the first free display number.
struct xvfb {
  int number = 0;
  pid_t pid = 0;
  Display* x = nullptr;
  xvfb() {
    for (number = 90; number < 200; ++number)
      if (!std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") &&
          !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        break;
    pid = spawn({"Xvfb", name(), "-screen", "0", std::to_string(screenW) + "x" + std::to_string(screenH) + "x24",
                 "-nolisten", "tcp"});
    waitFor([&] { return (x = XOpenDisplay(name().c_str())) != nullptr; }, 10s);
    // A window that vanishes between listing it and asking about it is no error of the launcher's; Xlib's own
    // handler would end the test there and leave the launcher running.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~xvfb() {
    if (x) XCloseDisplay(x);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
  std::string name() const { return ":" + std::to_string(number); }

  // The mapped top-level window titled "Drevmoor", if any.
  Window launcherWindow() {
    Window root = DefaultRootWindow(x), parent, *children = nullptr, found = 0;
    unsigned n = 0;
    XQueryTree(x, root, &root, &parent, &children, &n);
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      char* title = nullptr;
      if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable &&
          XFetchName(x, children[i], &title) && title) {
        if (std::string(title) == "Drevmoor") found = children[i];
        XFree(title);
      }
    }
    if (children) XFree(children);
    return found;
  }

  // x, y, width, height of the launcher's window on the screen.
  std::array<int, 4> geometry() {
    XSync(x, False);
    Window w = launcherWindow(), child;
    if (!w) return {};
    XWindowAttributes a;
    XGetWindowAttributes(x, w, &a);
    int rx = 0, ry = 0;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &rx, &ry, &child);
    return {rx, ry, a.width, a.height};
  }

  bool screenshot(const std::string& path, size_t* colours) {
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, screenW, screenH, AllPlanes, ZPixmap);
    if (!image) return false;
    std::set<unsigned long> seen;
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, screenW, screenH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(screenW * 3);
    for (int y = 0; y < screenH; ++y) {
      for (int px = 0; px < screenW; ++px) {
        unsigned long p = XGetPixel(image, px, y);
        if (seen.size() < 1000) seen.insert(p);
        row[px * 3] = (p >> 16) & 255, row[px * 3 + 1] = (p >> 8) & 255, row[px * 3 + 2] = p & 255;
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    XDestroyImage(image);
    *colours = seen.size();
    return true;
  }

  // A click of the left button at a point of the screen, as a user's hand would make it.
  void click(int px, int py) {
    XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
  }

  // The share of the screen's pixels that are light grey or white: an unpainted page.
  double lightShare() {
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, screenW, screenH, AllPlanes, ZPixmap);
    if (!image) return 1;
    size_t light = 0;
    for (int y = 0; y < screenH; y += 4)
      for (int px = 0; px < screenW; px += 4) {
        unsigned long p = XGetPixel(image, px, y);
        light += ((p >> 16) & 255) > 180 && ((p >> 8) & 255) > 180 && (p & 255) > 180;
      }
    XDestroyImage(image);
    return double(light) / ((screenW / 4) * (screenH / 4));
  }

  void close(Window w) {
    Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False), remove = XInternAtom(x, "WM_DELETE_WINDOW", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(remove);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, w, False, NoEventMask, &e);
    XFlush(x);
  }
};

// What the test page reports, and the commands it is given, through the test server.
struct pageChannel {
  std::mutex mu;
  std::condition_variable changed;
  std::deque<std::string> commands;
  std::map<std::string, std::pair<std::string, clock_::time_point>> reports;
  bool stopping = false;

  handler report() {
    return [this](exchange& e) {
      size_t eq = e.query.find('=');
      std::string key = e.query.substr(0, eq), value;
      char* decoded = curl_unescape(e.query.c_str() + eq + 1, 0);
      value = decoded;
      curl_free(decoded);
      {
        std::lock_guard lock(mu);
        reports[key] = {value, clock_::now()};
      }
      changed.notify_all();
      e.write(cors(""));
    };
  }
  handler next() {
    return [this](exchange& e) {
      std::unique_lock lock(mu);
      changed.wait_for(lock, pollWait, [&] { return stopping || !commands.empty(); });
      std::string command;
      if (!commands.empty()) command = commands.front(), commands.pop_front();
      lock.unlock();
      e.write(cors(command));
    };
  }
  static std::string cors(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }
  // Runs script in the page; its value comes back as the report "result".
  std::string evaluate(const std::string& script) {
    std::unique_lock lock(mu);
    reports.erase("result");
    commands.push_back(script);
    changed.notify_all();
    changed.wait_for(lock, 10s, [&] { return reports.count("result") > 0; });
    return reports.count("result") ? reports["result"].first : "(no answer)";
  }
  // Waits for the next report under key; one taken is gone.
  std::optional<std::pair<std::string, clock_::time_point>> await(const std::string& key, std::chrono::seconds limit) {
    std::unique_lock lock(mu);
    changed.wait_for(lock, limit, [&] { return reports.count(key) > 0; });
    if (!reports.count(key)) return std::nullopt;
    auto report = reports[key];
    reports.erase(key);
    return report;
  }
  void stop() {
    std::lock_guard lock(mu);
    stopping = true;
    changed.notify_all();
  }
};

std::string testPage(const std::string& base, const std::string& version) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>test page</title><script>\n"
         "var BASE='" + base + "';\n"
         "function R(k,v){return fetch(BASE+'/report?'+k+'='+encodeURIComponent(v),{mode:'cors'});}\n"
         "R('app', typeof DM_APP==='undefined' ? 'missing' : JSON.stringify(DM_APP));\n"
         "const VERSION = '" + version + "';\n"
         "function next(){fetch(BASE+'/next').then(function(r){return r.text();}).then(function(c){\n"
         "  if(c){Promise.resolve().then(function(){return eval(c);}).then(function(v){R('result',String(v));},"
         "function(e){R('result','error '+e);});}\n"
         "  next();},function(){setTimeout(next,100);});}\n"
         "next();\n"
         "</script></head><body style=\"background:#123;color:#fff\"><h1>TEST PAGE</h1></body></html>";
}

struct launcherRun {
  tempDir dir;
  std::string binary = dir / "drevmoor";
  std::string appData = dir / "appdata";
  std::string folder = appData + "/Drevmoor";
  pid_t pid = 0;

  launcherRun(const std::string& server, const std::string& key) {
    std::filesystem::copy_file(DM_LAUNCHER, binary);
    std::filesystem::permissions(binary, std::filesystem::perms(0755));
    EXPECT_EQ(std::system((std::string(DM_SLOT_TOOL) + " " + binary + " server '" + server + "'").c_str()), 0);
    EXPECT_EQ(std::system((std::string(DM_SLOT_TOOL) + " " + binary + " key '" + key + "'").c_str()), 0);
  }
  void start(const std::string& display) {
    pid = spawn({binary}, std::vector<std::string>{"DISPLAY=" + display, "LOCALAPPDATA=" + appData, "HOME=" + dir.path.string(),
                           "XDG_RUNTIME_DIR=" + dir.path.string(), "NO_AT_BRIDGE=1", "GDK_BACKEND=x11",
                           "PATH=/usr/bin:/bin"});
  }
  // The exit status once the process has ended within limit.
  std::optional<int> ended(std::chrono::milliseconds limit) {
    int status = 0;
    bool gone = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!gone) return std::nullopt;
    pid = 0;
    return status;
  }
  ~launcherRun() {
    if (pid) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

bool fullScreen(xvfb& x) { return x.geometry() == std::array<int, 4>{0, 0, screenW, screenH}; }

const std::array<int, 4> framed{(screenW - 1280) / 2, (screenH - 720) / 2, 1280, 720};

}  // namespace

TEST(LauncherWindow, BootPageLeadsToTheUpdatedPageWhichDrivesTheWindow) {
  xvfb x;
  ASSERT_TRUE(x.x) << "Xvfb did not start";
  keyPair keys;
  pageChannel page;
  std::string base;
  std::string doc;
  testServer server({{"/status",
                      [&](exchange& e) {
                        std::this_thread::sleep_for(1500ms);
                        e.write(response(200, R"({"version":"v999.1"})", "application/json"));
                      }},
                     {"/game.html", [&](exchange& e) { e.write(response(200, doc, "text/html")); }},
                     {"/game.html.sig", [&](exchange& e) { e.write(response(200, keys.sign(doc))); }},
                     {"/report", page.report()},
                     {"/next", page.next()}});
  doc = testPage(server.url(), "v999.1");
  launcherRun run(server.url(), keys.hex());
  run.start(x.name());

  ASSERT_TRUE(waitFor([&] { return fullScreen(x); }, 30s)) << "the window did not open full screen";
  // The status answer is held back for a moment: the boot page is showing.
  std::this_thread::sleep_for(700ms);
  std::filesystem::create_directories(DM_ARTIFACTS);
  size_t colours = 0;
  EXPECT_TRUE(x.screenshot(std::string(DM_ARTIFACTS) + "/launcher-boot.png", &colours));
  auto app = page.await("app", 60s);
  ASSERT_TRUE(app) << "the updated page never loaded";
  EXPECT_EQ(app->first, R"({"app":"1.0","full":true,"server":")" + server.url() + "\"}");
  auto afterReady = std::chrono::duration_cast<std::chrono::milliseconds>(app->second - server.finished("/game.html.sig"));
  std::printf("updated page's first script ran %lld ms after the update finished\n",
              static_cast<long long>(afterReady.count()));
  EXPECT_LT(afterReady, 1000ms) << "the boot page is slow to hand over";
  EXPECT_EQ(page.evaluate("history.length"), "1") << "the boot page stayed in the history";
  EXPECT_EQ(page.evaluate("location.pathname"), "/");
  EXPECT_EQ(slurp(run.folder + "/game.html"), doc);

  EXPECT_EQ(page.evaluate("DM_APP.fullscreen(0)"), "false");
  EXPECT_EQ(page.evaluate("DM_APP.full"), "false");
  EXPECT_TRUE(waitFor([&] { return x.geometry() == framed; }, 5s)) << "not the framed, centred 1280 x 720 window";
  page.evaluate("DM_APP.fullscreen(false)");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(x.geometry(), framed);
  EXPECT_EQ(page.evaluate("DM_APP.fullscreen(1)"), "true");
  EXPECT_TRUE(waitFor([&] { return fullScreen(x); }, 5s));
  page.evaluate("DM_APP.fullscreen(true)");
  page.evaluate("DM_APP.fullscreen(false)");
  EXPECT_TRUE(waitFor([&] { return x.geometry() == framed; }, 5s)) << "a second request overwrote the saved place";

  EXPECT_EQ(page.evaluate("localStorage.setItem('dm-test', 'kept'), 'stored'"), "stored");
  page.evaluate("DM_APP.quit()");
  auto status = run.ended(10s);
  ASSERT_TRUE(status) << "DM_APP.quit() did not end the process";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

  // The next start serves the saved copy without downloading it again, and
  // the page's storage has kept what it wrote. (First the ended page's last
  // request for a command runs out, so that it takes none.)
  std::this_thread::sleep_for(pollWait + 500ms);
  run.start(x.name());
  ASSERT_TRUE(page.await("app", 60s));
  EXPECT_EQ(page.evaluate("localStorage.getItem('dm-test')"), "kept");
  EXPECT_EQ(server.hits("/game.html"), 1);
  page.evaluate("DM_APP.quit()");
  EXPECT_TRUE(run.ended(10s)) << "DM_APP.quit() did not end the second process";
  page.stop();
}

TEST(LauncherWindow, ShowsTheBuiltInGameFullScreenAndEndsWhenClosed) {
  xvfb x;
  ASSERT_TRUE(x.x) << "Xvfb did not start";
  launcherRun run("", "");
  run.start(x.name());
  // Black from its first frame: no light page shows while the window opens and the boot page loads.
  double lightest = 0;
  const auto opened = clock_::now();
  while (clock_::now() - opened < 3s) {
    if (x.launcherWindow()) lightest = std::max(lightest, x.lightShare());
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_LT(lightest, 0.05) << "a light page showed while the window opened";
  ASSERT_TRUE(waitFor([&] { return fullScreen(x); }, 30s)) << "the window did not open full screen";
  // The game boots and draws its menu.
  std::this_thread::sleep_for(8s);
  std::filesystem::create_directories(DM_ARTIFACTS);
  std::string shot = std::string(DM_ARTIFACTS) + "/launcher-window.png";
  size_t colours = 0;
  ASSERT_TRUE(x.screenshot(shot, &colours));
  std::printf("screenshot: %s (%zu colours)\n", shot.c_str(), colours);
  EXPECT_GT(colours, 16u) << "the window shows a blank page";
  EXPECT_TRUE(std::filesystem::is_directory(run.folder + "/WebView2"));

  x.close(x.launcherWindow());
  auto status = run.ended(10s);
  ASSERT_TRUE(status) << "closing the window did not end the process";
}

namespace {

// The real game document under a new version, with the test's command channel added to its page.
std::string gameWithChannel(const std::string& base, const std::string& version) {
  std::string doc = slurp(DM_GAME_DOC);
  const std::string marker = "const VERSION = '";
  const size_t at = doc.find(marker) + marker.size();
  doc.replace(at, doc.find('\'', at) - at, version);
  // The channel of the test page, without its own version declaration, which the game already makes.
  std::string page = testPage(base, version);
  const std::string declared = "const VERSION = '" + version + "';\n";
  page.erase(page.find(declared), declared.size());
  const size_t s = page.find("<script>"), e = page.find("</script>") + 9;
  doc.insert(doc.rfind("</body>"), page.substr(s, e - s));
  return doc;
}

// The centre of an element of the page, in screen pixels of the full-screen window.
std::pair<int, int> centreOf(pageChannel& page, const std::string& selector) {
  const std::string at = page.evaluate("(function(r){return Math.round(r.x+r.width/2)+','+Math.round(r.y+r.height/2);})"
                                       "(document.querySelector('" + selector + "').getBoundingClientRect())");
  int cx = -1, cy = -1;
  std::sscanf(at.c_str(), "%d,%d", &cx, &cy);
  return {cx, cy};
}

}  // namespace

TEST(LauncherWindow, QuitOnTheGameTitleClosesTheWindow) {
  xvfb x;
  ASSERT_TRUE(x.x) << "Xvfb did not start";
  keyPair keys;
  pageChannel page;
  std::string doc;
  testServer server({{"/status", [&](exchange& e) { e.write(response(200, R"({"version":"v999.2"})", "application/json")); }},
                     {"/game.html", [&](exchange& e) { e.write(response(200, doc, "text/html")); }},
                     {"/game.html.sig", [&](exchange& e) { e.write(response(200, keys.sign(doc))); }},
                     {"/report", page.report()},
                     {"/next", page.next()}});
  doc = gameWithChannel(server.url(), "v999.2");
  launcherRun run(server.url(), keys.hex());
  run.start(x.name());
  ASSERT_TRUE(page.await("app", 60s)) << "the game never loaded";
  ASSERT_TRUE(waitFor([&] { return page.evaluate("!!(window.__G && __G.ready)") == "true"; }, 30s));
  ASSERT_TRUE(waitFor([&] { return fullScreen(x); }, 10s));
  // A first start asks to sign in; playing as a guest leads to the title, whose QUIT ends the program.
  auto [gx, gy] = centreOf(page, "#lgGuest");
  x.click(gx, gy);
  ASSERT_TRUE(waitFor([&] { return page.evaluate("__G.MENU.screen") == "title"; }, 10s));
  auto [qx, qy] = centreOf(page, "[data-s=title] [data-act=quit]");
  x.click(qx, qy);
  auto status = run.ended(10s);
  ASSERT_TRUE(status) << "QUIT did not close the window";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  page.stop();
}

namespace {

// The launcher's exit status and what it wrote, run without any display.
std::pair<int, std::string> runHeadless(const launcherRun& run) {
  std::string command = "env -i LOCALAPPDATA='" + run.appData + "' HOME='" + run.dir.path.string() + "' '" +
                        run.binary + "' 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  return {::pclose(p), out};
}

}  // namespace

TEST(LauncherFailures, NoWindowAndNoPortAreToldAndEndTheProgram) {
  launcherRun run("", "");
  auto [status, out] = runHeadless(run);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("Drevmoor: Drevmoor could not open its window (WebView2 failed to start). "
                     "Restarting the PC usually fixes this."),
            std::string::npos)
      << out;

  // Ports are probed before the window is made.
  std::vector<int> held;
  for (int port = 47219; port <= 47229; ++port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0), on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A launcher of the test before may still be letting its port go.
    ASSERT_TRUE(waitFor([&] { return ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0; }, 10s)) << port;
    ::listen(fd, 1);
    held.push_back(fd);
  }
  std::tie(status, out) = runHeadless(run);
  for (int fd : held) ::close(fd);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("Drevmoor: Drevmoor could not start (no free local port)."), std::string::npos) << out;
}
