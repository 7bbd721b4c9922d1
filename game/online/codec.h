// Game messages as JSON text: decoded and checked field by field, and written back.
#pragma once
#include <string>
#include <string_view>

#include "party.h"
#include "relay.h"

namespace dm {

// Reads one relayed game message; false, with `out` unusable, for anything malformed: not an object, an unknown
// kind, a field of the wrong type, a number that is not finite, an id or index out of range, a text too long.
bool decodeMsg(std::string_view json, Msg& out);
// Reads the server's "start" message; false for anything out of shape.
bool decodeStart(std::string_view json, Start& out);
// Reads the leader and the members of a "party" record; false for anything out of shape.
bool decodeMembers(std::string_view json, std::string& host, std::vector<Member>& out);
// The message as JSON text, with the fields of its kind; positions and angles of "st" and "snap" to 1/100.
std::string encodeMsg(const Msg& m);

}  // namespace dm
