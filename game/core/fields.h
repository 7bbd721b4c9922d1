// How a record lists its fields for inspection: one function template beside each record, walked by visitors.
//
// Every record R has `template <class V> void fields(V& v, R& r)` next to its definition, which calls, per field:
//   v(name, number)                   a number or flag, writable; v(name, number, READ_ONLY) when it fixes a layout
//   v(name, text)                     a std::string or const char*, read-only
//   v(name, int, Names)               a number shown and written by its name (a state, a difficulty); with
//                                     NONE_OK, -1 is shown and written as none
//   v.slots(name, int array, Names)   a fixed array of such names, handed out as a live list
//   v(name, array)                    a vector or fixed array of numbers, handed out as a live view
//   v.rec(name, record)               a nested record
//   v.list(name, records)             a vector or fixed array of records, an empty one included
//   v.maybe(name, optional record)    a record or none
//   v.keyed(name, records, keys, keep) records under names, those that keep() accepts
// A record that lists nothing of its own may splice another's list in place with fields(v, other).
#pragma once

namespace dm {

enum FieldFlag : int { WRITABLE = 0, READ_ONLY = 1, NONE_OK = 2 };

// The names of an enumeration's values, index by index.
struct Names {
  const char* const* names;
  int count;
};

}  // namespace dm
