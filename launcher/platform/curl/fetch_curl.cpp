// The updater's HTTP client on libcurl.
#include <curl/curl.h>

#include <mutex>

#include "../fetch.h"

namespace drevmoor {

namespace {

constexpr long maxRedirects = 10;

struct sink {
  std::string* body;
  size_t maxBytes;
  bool cut = false;
};

size_t take(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<sink*>(user);
  size_t n = size * count;
  // The body starts empty and never grows past maxBytes, so room cannot wrap below zero.
  size_t room = s->maxBytes - s->body->size();
  if (n > room) {
    // Keep what fits and stop the transfer: the rest is not wanted.
    s->body->append(data, room);
    s->cut = true;
    // Returning fewer bytes than given makes libcurl stop with CURLE_WRITE_ERROR. The cut flag
    // lets fetch tell that apart from a real failure.
    return 0;
  }
  s->body->append(data, n);
  return n;
}

}  // namespace

fetchResult fetch(const std::string& url, const fetchOptions& options) {
  static std::once_flag init;
  // call_once makes the process-wide libcurl set-up run once, even when fetch is called from more
  // than one thread.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  fetchResult result;
  CURL* curl = curl_easy_init();
  if (!curl) return result;
  sink s{&result.body, options.maxBytes};
  // The same protocol list bounds the first request and every redirect, so an HTTPS-only fetch
  // cannot be redirected to plain HTTP.
  const char* protocols = options.httpsOnly ? "https" : "http,https";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, maxRedirects);
  // One deadline for connecting, the headers and the whole body.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.limit.count()));
  // Timeouts then work without signals, as needed off the main thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &s);

  CURLcode code = curl_easy_perform(curl);
  // The code stays 0 when no response arrived, which is what answered tests.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  result.answered = result.status != 0;
  // A body cut at maxBytes counts as complete. Callers set maxBytes one above the longest size
  // they accept, as the signature fetch does.
  result.complete = code == CURLE_OK || (code == CURLE_WRITE_ERROR && s.cut);
  curl_easy_cleanup(curl);
  return result;
}

}  // namespace drevmoor
