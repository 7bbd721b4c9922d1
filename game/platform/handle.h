// The debug handle's view of the engine: every record's fields by dotted path, and a signature of their layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../core/fields.h"

namespace dm {

struct Game;

enum FieldType : int32_t {
  FT_F64, FT_F32, FT_I32, FT_U32, FT_U8, FT_I16, FT_BOOL,
  FT_ENUM,    // i32 shown and written by name
  FT_STRING,  // text of len bytes
  FT_LIST,    // a list of len records, listed under "name.0", "name.1", ...
  FT_MAP,     // records under their names, listed under "name.key"
  FT_NONE,    // a record that is absent
};

// One field; len is -1 for a single value, else the element count of an array or list, or a text's bytes.
struct Field {
  std::string name;
  const void* ptr;
  int32_t type;
  int32_t len;
  int32_t flags;  // FieldFlag
  Names names;    // the value names of an FT_ENUM field
};

// Every field of the game under its dotted path ("P.x", "ents.1.state", "DIFFS.hard.fog", "grid").
std::vector<Field> debugFields(Game& g);
// Changes whenever any field's place in memory or any list's length changes: the table must then be listed again.
uint64_t layoutSignature(Game& g);

}  // namespace dm
