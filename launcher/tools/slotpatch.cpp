// Writes a server address or an update key into a finished launcher
// executable's slot, in place: drevmoor-slot FILE server|key VALUE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "../core/slots.h"

namespace {

int fail(const std::string& why) {
  std::fprintf(stderr, "drevmoor-slot: %s\n", why.c_str());
  return 1;
}

// The empty string also passes; length is checked by the caller.
bool hex(const std::string& s) {
  return s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace drevmoor;
  if (argc != 4) return fail("usage: drevmoor-slot FILE server|key VALUE");
  std::string file = argv[1], which = argv[2], value = argv[3];
  if (which != "server" && which != "key") return fail("the slot is 'server' or 'key'");
  bool server = which == "server";
  std::string_view marker = server ? serverMarker : keyMarker;
  // A slot is the marker followed by room bytes, and only those bytes are overwritten.
  size_t room = server ? serverSlotRoom : keySlotRoom;
  if (value.size() > room) return fail(which + " is longer than its slot's " + std::to_string(room) + " bytes");
  // A key is either exactly 64 hex digits or empty; a 63-digit or non-hex key is refused before
  // the file is read.
  if (!server && !value.empty() && (value.size() != 64 || !hex(value)))
    return fail("a key is 64 hex digits (32 bytes), or empty for none");

  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot read " + file);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  size_t at = bytes.find(marker);
  if (at == std::string::npos) return fail("no " + which + " slot in " + file);
  // Searching again from one past the first match refuses a file holding the marker twice, so the
  // write never has to choose between copies.
  if (bytes.find(marker, at + 1) != std::string::npos) return fail("more than one " + which + " slot in " + file);
  // The whole slot must lie inside the file: with the marker at 100, a 10-byte marker and 64 bytes
  // of room, the file needs at least 174 bytes.
  if (at + marker.size() + room > bytes.size()) return fail("the " + which + " slot is cut short in " + file);

  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(at + marker.size()));
  // Spaces fill the rest of the slot so every byte of an earlier, longer value is overwritten:
  // with 64 bytes of room and a 20-byte value, 44 spaces follow.
  out << value << std::string(room - value.size(), ' ');
  out.flush();
  // The stream's error flags persist, so a failed open, seek, write or flush all show up in this
  // one check.
  if (!out) return fail("cannot write " + file);
  return 0;
}
