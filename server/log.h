// One line per event on standard output: UTC time, then the words of the event.
#pragma once

#include <string_view>

namespace dmserver {

// Off in the fuzz target, where millions of events would drown the output.
inline bool logEnabled = true;

void logLine(std::string_view event);

}  // namespace dmserver
