// What the two WebAssembly bridge files share: the export and import markers, the one game, texts from the page.
#pragma once
#include <string>

#include "../core/game.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))
#define IMPORT(name) extern "C" __attribute__((import_module("dm"), import_name(#name)))

namespace dm {

// The page's one game, made by the init export.
Game& bridgeGame();

// A text from the page: a pointer and a byte length.
inline std::string bridgeText(const char* p, int len) {
  return p && len > 0 ? std::string(p, size_t(len)) : std::string();
}

}  // namespace dm
