// A shell port that records what the engine asked of the page, for tests.
#pragma once
#include <string>
#include <vector>

#include "platform/port.h"

struct RecordingPort : dm::ShellPort {
  std::vector<std::string> logs;
  void log(std::string_view e) override { logs.emplace_back(e); }
};
