// Everything the server answers over plain HTTP, made once at start: the update endpoints, the document,
// its signature, the download page and the companion files of the installed web app.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dmserver {

struct SiteFile {
  std::string type;
  std::shared_ptr<const std::string> body;
  bool fresh = false;  // must be fetched anew every time (no caching)
};

using Site = std::unordered_map<std::string, SiteFile>;  // by request path

// The text of the document's version marker within its first 400,000 bytes, or empty.
std::string versionOf(std::string_view document);

// document: empty when the server offers none (status then answers "?"); signature: 64 raw bytes, if any.
Site buildSite(std::shared_ptr<const std::string> document, std::optional<std::string> signature);

}  // namespace dmserver
