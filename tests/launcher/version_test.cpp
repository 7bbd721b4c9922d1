// Version markers and the comparison of version texts.
#include <gtest/gtest.h>

#include "core/version.h"
#include "fixtures.h"

using namespace drevmoor;

// Each case gives a text and the value component must read from it. The cases cover several rules:
// 0x, 0b and 0o prefixes in either case, and a leading 0 meaning octal ("010" is 8). Single
// underscores may sit between digits, as in "1_000". The number ends at the first character that
// does not belong ("0b102" is 2, "12abc" is 12). Signs and leading blanks are accepted. A
// misplaced underscore, an empty digit run or a value outside the 64-bit range gives 0.
TEST(Component, ReadsIntegersTheWayABasePrefixScannerDoes) {
  struct { const char* text; long long value; } cases[] = {
      {"1", 1}, {"41", 41}, {"1-beta", 1}, {"beta", 0}, {"", 0}, {"010", 8}, {"08", 0}, {"0", 0},
      {"0x1F", 31}, {"0X1f", 31}, {"0b101", 5}, {"0B11", 3}, {"0o17", 15}, {"0O7", 7}, {"0b102", 2},
      {"0x1G", 1}, {"0x", 0}, {"0b", 0}, {"0o", 0}, {"0x_1F", 31}, {"1_000", 1000}, {"0_7", 7},
      {"1__0", 0}, {"1_", 0}, {"_1", 0}, {"+5", 5}, {"-5", -5}, {"-0x10", -16}, {"-", 0}, {"+", 0},
      {"  12", 12}, {"\t7rc", 7}, {"1e5", 1}, {"12abc", 12},
      {"9223372036854775807", 9223372036854775807LL}, {"9223372036854775808", 0},
      {"-9223372036854775808", INT64_MIN}, {"-9223372036854775809", 0},
      {"0x7fffffffffffffff", 9223372036854775807LL}, {"0x8000000000000000", 0},
      {"99999999999999999999999", 0},
  };
  // The case text is printed in quotes so that empty and blank inputs can be told apart in a
  // failure.
  for (const auto& c : cases) EXPECT_EQ(component(c.text), c.value) << '"' << c.text << '"';
}

TEST(Newer, ComparesComponentByComponent) {
  // aAtLeastB is the expected newer(a, b). Components compare as numbers ("v4.10" beats "v4.9"),
  // and a missing component counts as 0 ("v4.1" equals "v4.1.0"). Suffixes are ignored ("1-beta"
  // equals "1"), and one leading lowercase v makes no difference. "V2" still loses to "1", and an
  // out-of-range component reads as 0.
  struct { const char* a; const char* b; bool aAtLeastB; } cases[] = {
      {"v4.1.0", "v4.1.0", true},  {"v4.0.9", "v4.1.0", false}, {"v4.1.0", "v4.0.9", true},
      {"v4.10", "v4.9", true},     {"v4.9", "v4.10", false},    {"v4.1", "v4.1.0", true},
      {"v4.1.0", "v4.1", true},    {"4.1", "v4.1", true},       {"v4.1", "4.1.1", false},
      {"v4.0.0", "v4.1.0", false}, {"1-beta", "1", true},       {"1", "1-beta", true},
      {"010", "8", true},          {"8", "010", true},          {"08", "1", false},
      {"0x1F", "31", true},        {"31", "0x1F", true},        {"0x1F", "32", false},
      {"", "", true},              {"", "0", true},             {"", "0.1", false},
      {"beta", "0", true},         {"v9", "v9.0", true},        {"v9.0.1", "v9", true},
      {"vv1", "0", true},          {"V2", "1", false},          {"-1", "0", false},
      {"1.2.3.4.5", "1.2.3.4.4", true}, {"9223372036854775808", "1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(newer(c.a, c.b), c.aAtLeastB) << c.a << " vs " << c.b;
}

TEST(VersionOf, FindsTheFirstMarkerWithinTheFirst400000Bytes) {
  const std::string marker = "const VERSION = 'v4.1.0'";
  // Only the exact spelling with single spaces and single quotes counts. An empty version is
  // passed over for the next marker, and an unclosed quote gives "". The padding of 400000 minus
  // the marker's 24 bytes ends the closing quote exactly at byte 400000, which is still found. One
  // more byte pushes it out.
  struct { std::string doc; std::string version; } cases[] = {
      {"<script>" + marker + ";</script>", "v4.1.0"},
      {"", ""},
      {"no marker here", ""},
      {"const VERSION = ''; const VERSION = 'v2'", "v2"},
      {"const VERSION = 'v1'; const VERSION = 'v2'", "v1"},
      {"const VERSION = \"v1\"", ""},
      {"const VERSION='v1'", ""},
      {"const VERSION = 'v1", ""},
      {"const VERSION = 'line\nbreak'", "line\nbreak"},
      {std::string(400000 - marker.size(), ' ') + marker, "v4.1.0"},
      {std::string(400000 - marker.size() + 1, ' ') + marker, ""},
      {std::string(500000, ' ') + marker, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(versionOf(c.doc), c.version) << c.doc.substr(0, 60);
}
