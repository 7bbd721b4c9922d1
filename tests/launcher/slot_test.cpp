// The patchable slots in finished executables and the tool that writes them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "core/slots.h"
#include "fixtures.h"

using namespace drevmoor;
using namespace testing_support;

namespace {

// Runs command through the shell with stderr folded into stdout and gathers all the output.
// Returns pclose's wait status, which is 0 only when the command exited with status 0.
int run(const std::string& command, std::string* output = nullptr) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  std::array<char, 512> buffer;
  std::string out;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), p)) out.append(buffer.data(), n);
  if (output) *output = out;
  return ::pclose(p);
}

size_t count(const std::string& haystack, std::string_view needle) {
  size_t n = 0;
  // Restarts the search one byte past each match, so overlapping matches are counted too.
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Every test patches its own copy of the probe in a temporary folder, so the built probe is never
// modified.
struct slotTest : ::testing::Test {
  tempDir dir;
  std::string probe = dir / "probe";
  void SetUp() override {
    std::filesystem::copy_file(DM_SLOT_PROBE, probe);
    // The copy is made executable so that read can run it.
    std::filesystem::permissions(probe, std::filesystem::perms(0755));
  }
  int patch(const std::string& which, const std::string& value, std::string* out = nullptr) {
    // Calls the tool as: tool 'file' slot 'value'.
    return run(std::string(DM_SLOT_TOOL) + " '" + probe + "' " + which + " '" + value + "'", out);
  }
  std::string read() {
    std::string out;
    EXPECT_EQ(run("'" + probe + "'", &out), 0);
    return out;
  }
};

}  // namespace

// The launcher must contain each marker exactly once. The 259 bytes from the start of the server
// marker must all be present, followed by a NUL byte.
TEST(Slots, LauncherCarriesEachMarkerOnceWithAFixedRoom) {
  std::string launcher = slurp(DM_LAUNCHER);
  ASSERT_EQ(count(launcher, serverMarker), 1u);
  ASSERT_EQ(count(launcher, keyMarker), 1u);
  std::string server = launcher.substr(launcher.find(serverMarker), 259);
  EXPECT_EQ(server.size(), 259u);
  EXPECT_EQ(launcher[launcher.find(serverMarker) + 259], '\0');
}

// Leading and trailing spaces are stripped on reading. A 240-byte address and an empty value both
// fit.
TEST_F(slotTest, PatchedValuesAreReadTrimmed) {
  struct { std::string server, key, expected; } cases[] = {
      {"http://127.0.0.1:8080", "", "http://127.0.0.1:8080\n\n"},
      {"  https://play.example  ", std::string(64, 'a'), "https://play.example\n" + std::string(64, 'a') + "\n"},
      {std::string(240, 's'), "", std::string(240, 's') + "\n\n"},
      {"", "", "\n\n"},
  };
  for (auto& c : cases) {
    ASSERT_EQ(patch("server", c.server), 0);
    ASSERT_EQ(patch("key", c.key), 0);
    EXPECT_EQ(read(), c.expected);
  }
  // Patching overwrites bytes in place and never changes the file's size.
  EXPECT_EQ(std::filesystem::file_size(probe), std::filesystem::file_size(DM_SLOT_PROBE));
}

TEST_F(slotTest, ToolRefusesWhatWouldNotFit) {
  // Refused cases: a 241-byte address, a key of the wrong length, a key that is not hex, and an
  // unknown slot name. After all of them the file must be byte for byte the same.
  std::string before = slurp(probe), out;
  EXPECT_NE(patch("server", std::string(241, 's'), &out), 0) << out;
  EXPECT_NE(patch("key", "abc", &out), 0) << out;
  EXPECT_NE(patch("key", std::string(64, 'g'), &out), 0) << out;
  EXPECT_NE(patch("colour", "red", &out), 0) << out;
  EXPECT_EQ(slurp(probe), before);
  // A file with the marker twice cannot be patched safely.
  spit(probe, before + std::string(serverMarker) + std::string(240, ' '));
  EXPECT_NE(patch("server", "http://x", &out), 0);
  // The tool must say why it refused.
  EXPECT_NE(out.find("more than one"), std::string::npos) << out;
}

TEST(UpdateKey, ReadsSixtyFourHexDigits) {
  EXPECT_EQ(updateKey(std::string(64, '0')), std::string(32, '\0'));
  // Surrounding spaces are ignored and upper-case hex is accepted: 62 f characters then 7A give 31
  // bytes of 0xff followed by 0x7a. Empty text, 63 or 66 characters, and non-hex digits give
  // nothing.
  EXPECT_EQ(updateKey("  " + std::string(62, 'f') + "7A "), std::string(31, '\xff') + "\x7a");
  for (std::string bad : {std::string(), std::string(63, 'a'), std::string(66, 'a'), std::string(64, 'x')})
    EXPECT_FALSE(updateKey(bad)) << bad;
}

TEST(Trim, TakesWhiteSpaceFromBothEnds) {
  EXPECT_EQ(trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(trim("    "), "");
  EXPECT_EQ(trim(""), "");
}
