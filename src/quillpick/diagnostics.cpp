#include "quillpick/diagnostics.h"

#include <cstdio>

namespace quillpick {

void logLine(SystemLog& log, std::string_view message) {
  std::string line = "[quillpick] ";
  line.append(message);
  log.log(line);
}

std::string formatSeconds(double seconds) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.3f", seconds);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace quillpick
