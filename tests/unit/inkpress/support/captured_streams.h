#pragma once
// Redirects inkpress's answer and diagnostic streams into memory for one test, and gives the
// lines back.

#include <cstdio>
#include <string>
#include <vector>

#include "inkpress/platform/platform.h"
#include "support/memory_stream.h"

namespace inkpress::testing {

class CapturedStreams {
 public:
  // With a clock, log timestamps come from it.
  explicit CapturedStreams(Clock* log_clock = nullptr);
  ~CapturedStreams();
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;

  std::string answers();
  std::string diagnostics();
  std::vector<std::string> answer_lines();
  // Diagnostic lines with the "[HH:MM:SS.mmm] [inkpress] " prefix removed (JSON lines of error
  // reports are kept whole).
  std::vector<std::string> log_messages();

 private:
  testing_support::MemoryStream answers_;
  testing_support::MemoryStream diagnostics_;
};

// Lines of `text`, without their line feeds.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace inkpress::testing
