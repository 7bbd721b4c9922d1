// Carries the game document's bytes, taken from the file named at build time.
#include "game.h"

#ifndef DM_GAME_HTML
#error "DM_GAME_HTML names the game document to embed"
#endif

#ifdef _WIN32
#define DM_RODATA ".section .rdata,\"dr\"\n"
#else
#define DM_RODATA ".section .rodata\n"
#endif

asm(DM_RODATA
    ".balign 16\n"
    "drevmoorGameBegin:\n"
    ".incbin \"" DM_GAME_HTML "\"\n"
    "drevmoorGameEnd:\n"
    ".byte 0\n"
    ".text\n");

extern "C" const char drevmoorGameBegin[], drevmoorGameEnd[];

namespace drevmoor {

std::string_view embeddedGame() {
  return {drevmoorGameBegin, static_cast<size_t>(drevmoorGameEnd - drevmoorGameBegin)};
}

}  // namespace drevmoor
