// The HTTP side's files: status, document, signature, download page, manifest, icons and service worker.
#include "site.h"

#include <algorithm>
#include <cmath>

#include "png.h"

namespace dmserver {

namespace {

// versionOf looks only at this many leading bytes; the closing quote must fall inside them too.
constexpr std::size_t markerWindow = 400000;
constexpr std::string_view marker = "const VERSION = '";

constexpr const char* downloadPage = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<meta name="theme-color" content="#000000">
<title>Drevmoor</title>
<link rel="manifest" href="manifest.webmanifest"><link rel="icon" href="favicon.png">
<link rel="apple-touch-icon" href="apple-touch-icon.png">
<style>
body{margin:0;min-height:100vh;background:#000;color:#cfc6b8;font:16px/1.5 monospace;display:flex;align-items:center;justify-content:center}
main{max-width:34em;padding:2em;text-align:center}
h1{color:#d2281e;font-size:3em;letter-spacing:.2em;text-shadow:4px 4px 0 #300;margin:0 0 .5em}
a.b{display:inline-block;margin:.6em 0;padding:.7em 1.4em;background:#d2281e;color:#000;text-decoration:none;font-weight:bold}
p{margin:.8em 0}
</style></head><body><main>
<h1>DREVMOOR</h1>
<p>A 3D horror maze. Collect the rust. Reach the exit. Do not get caught.</p>
<p><a class="b" href="game.html">PLAY / INSTALL</a></p>
<p>On a phone or tablet: open it, then choose <b>Install app</b> or <b>Add to Home Screen</b> in the browser's menu. Drevmoor then starts from its own icon, full screen.</p>
<p>On a PC: install it from the browser's address bar, or use the Drevmoor app, which keeps itself up to date from this server.</p>
</main></body></html>
)";

constexpr const char* manifest = R"({
  "name": "Drevmoor",
  "short_name": "Drevmoor",
  "description": "A 3D horror maze. Collect the rust. Reach the exit. Do not get caught.",
  "start_url": "game.html",
  "scope": "./",
  "display": "fullscreen",
  "orientation": "landscape",
  "background_color": "#000000",
  "theme_color": "#000000",
  "icons": [
    {"src": "favicon.png", "sizes": "64x64", "type": "image/png"},
    {"src": "apple-touch-icon.png", "sizes": "180x180", "type": "image/png"},
    {"src": "icon-512.png", "sizes": "512x512", "type": "image/png"}
  ]
}
)";

// The network first, so an update is seen at once; the last copy when offline.
constexpr const char* serviceWorker = R"(const CACHE = 'drevmoor';
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET' || new URL(e.request.url).origin !== location.origin) return;
  e.respondWith(fetch(e.request).then((res) => {
    if (res.ok) { const copy = res.clone(); caches.open(CACHE).then((c) => c.put(e.request, copy)); }
    return res;
  }).catch(() => caches.match(e.request).then((hit) => hit || Response.error())));
});
)";

// The icon: a red eye-slit of light on black, in the page's palette.
std::string icon(int size) {
  // All pixels are opaque; only the colour scales with glow.
  std::string rgba(static_cast<std::size_t>(size) * size * 4, '\0');
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Maps pixel centres to [-1, 1]; at size 64, x = 0 gives u = 0.5/64*2-1, about -0.984.
      double u = (x + 0.5) / size * 2 - 1, v = (y + 0.5) / size * 2 - 1;
      // The distance from an ellipse of radius 0.62, squashed vertically by 1.8. Its glow fades to
      // zero at a distance of 1/9, and the centre dot fades out at radius 0.2.
      double ring = std::abs(std::hypot(u, v * 1.8) - 0.62);
      double glow = std::max(0.0, 1 - ring * 9) + std::max(0.0, 1 - std::hypot(u, v) * 5);
      // Clamped so the channels peak at 210, 40 and 30.
      glow = std::min(1.0, glow);
      std::size_t i = (static_cast<std::size_t>(y) * size + x) * 4;
      rgba[i] = static_cast<char>(static_cast<unsigned char>(210 * glow));
      rgba[i + 1] = static_cast<char>(static_cast<unsigned char>(40 * glow));
      rgba[i + 2] = static_cast<char>(static_cast<unsigned char>(30 * glow));
      rgba[i + 3] = static_cast<char>(0xFF);
    }
  return encodePng(size, size, rgba);
}

// The body goes into a shared_ptr that HttpSession holds during each write.
SiteFile file(std::string type, std::string body, bool fresh = false) {
  return {std::move(type), std::make_shared<const std::string>(std::move(body)), fresh};
}

}  // namespace

// Tries each occurrence of the marker in turn and returns the first with non-empty text before a
// quote. For "const VERSION = ''; const VERSION = '1.2'", the empty one is skipped and "1.2" is
// returned.
std::string versionOf(std::string_view document) {
  std::string_view head = document.substr(0, markerWindow);
  for (std::size_t at = head.find(marker); at != std::string_view::npos; at = head.find(marker, at + 1)) {
    std::size_t start = at + marker.size();
    std::size_t end = head.find('\'', start);
    if (end != std::string_view::npos && end > start) return std::string(head.substr(start, end - start));
  }
  return {};
}

Site buildSite(std::shared_ptr<const std::string> document, std::optional<std::string> signature) {
  Site site;
  std::string version = document ? versionOf(*document) : std::string();
  std::string escaped;
  // A quote or backslash gets a backslash in front, and bytes below 0x20 are dropped, so the JSON
  // string stays well-formed. For example, a"b becomes a\"b.
  for (char ch : version.empty() ? std::string("?") : version) {
    if (ch == '"' || ch == '\\') escaped += '\\';
    if (static_cast<unsigned char>(ch) >= 0x20) escaped += ch;
  }
  site["/status"] = file("application/json", "{\"version\":\"" + escaped + "\"}", true);
  // Shares the document's own pointer rather than copying its text.
  if (document) site["/game.html"] = {"text/html; charset=utf-8", document, true};
  if (signature) site["/game.html.sig"] = file("application/octet-stream", *signature, true);
  site["/"] = file("text/html; charset=utf-8", downloadPage);
  site["/manifest.webmanifest"] = file("application/manifest+json", manifest);
  site["/sw.js"] = file("text/javascript", serviceWorker, true);
  // Each icon is rendered and encoded once, while the site is built.
  site["/favicon.png"] = file("image/png", icon(64));
  site["/apple-touch-icon.png"] = file("image/png", icon(180));
  site["/icon-512.png"] = file("image/png", icon(512));
  return site;
}

}  // namespace dmserver
