#pragma once
// The diagnostic-line convention: every line starts "[quillpick] " and goes to the system log as
// plain text. Numbers are decimal; durations are seconds with three decimals and an "s".

#include <string>
#include <string_view>

#include "quillpick/platform/platform.h"

namespace quillpick {

void logLine(SystemLog& log, std::string_view message);

// "%.3f" of `seconds`, e.g. "0.150".
std::string formatSeconds(double seconds);

inline const char* boolText(bool value) {
  return value ? "true" : "false";
}

}  // namespace quillpick
