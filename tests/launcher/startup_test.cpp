// Where the launcher keeps its files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/startup.h"

using namespace drevmoor;

TEST(AppDataFolder, LocalAppDataFirstThenTheUsersDataFolder) {
  struct { const char* local; const char* xdg; const char* home; const char* folder; } cases[] = {
      {"/tmp/local", "/tmp/xdg", "/tmp/home", "/tmp/local/Drevmoor"},
      {nullptr, "/tmp/xdg", "/tmp/home", "/tmp/xdg/Drevmoor"},
      {"", "", "/tmp/home", "/tmp/home/.local/share/Drevmoor"},
  };
  for (auto& c : cases) {
    // Each case sets or unsets all three variables, so nothing leaks in from the previous case. An
    // empty LOCALAPPDATA or XDG_DATA_HOME is passed over like an unset one, leading to
    // HOME/.local/share.
    for (auto [name, value] : {std::pair{"LOCALAPPDATA", c.local}, {"XDG_DATA_HOME", c.xdg}, {"HOME", c.home}})
      value ? ::setenv(name, value, 1) : ::unsetenv(name);
    EXPECT_EQ(appDataFolder(), c.folder);
  }
}
