// The debug handle's view of the engine: every inspectable field by name, with its place and type.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dm {

struct Game;

enum FieldType : int32_t {
  FT_F64, FT_F32, FT_I32, FT_U32, FT_U8, FT_I16, FT_BOOL,
  FT_STATE,        // i32 game state, shown by name
  FT_PLAYER_STATE, // i32 player condition, shown by name
  FT_DIFF,         // i32 difficulty, shown by its key
  FT_STRING,       // NUL-terminated text
};

// One field; len is -1 for a single value, else the element count of an array.
struct Field {
  std::string name;
  const void* ptr;
  int32_t type;
  int32_t len;
  bool writable;
};

// Lists every field under its dotted path ("P.x", "ents.1.state", "DIFFS.hard.fog", "grid").
std::vector<Field> debugFields(Game& g);

}  // namespace dm
