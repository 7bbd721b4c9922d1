// A shell port that records what the engine asked of the page, for tests.
#pragma once
#include <string>
#include <vector>

#include "platform/port.h"

struct RecordingPort : dm::ShellPort {
  int presents = 0;
  std::vector<std::pair<int, int>> resizes;
  std::vector<std::string> logs;
  void present() override { presents++; }
  void viewResized(int w, int h) override { resizes.emplace_back(w, h); }
  void log(std::string_view e) override { logs.emplace_back(e); }
};
