#include "support/captured_streams.h"

#include "inkpress/protocol.h"

namespace inkpress::testing {

CapturedStreams::CapturedStreams(Clock* log_clock) {
  set_streams(answers_.file(), diagnostics_.file());
  set_log_clock(log_clock);
}

CapturedStreams::~CapturedStreams() {
  set_streams(nullptr, nullptr);
  set_log_clock(nullptr);
}

// Restore threads may log while a test reads: contents() locks the stream like the writers.
std::string CapturedStreams::answers() {
  return answers_.contents();
}

std::string CapturedStreams::diagnostics() {
  return diagnostics_.contents();
}

std::vector<std::string> CapturedStreams::answer_lines() {
  return split_lines(answers());
}

std::vector<std::string> CapturedStreams::log_messages() {
  static const std::string kTag = "] [inkpress] ";
  std::vector<std::string> messages;
  for (auto& line : split_lines(diagnostics())) {
    const auto tag = line.find(kTag);
    if (!line.empty() && line[0] == '[' && tag != std::string::npos) {
      messages.push_back(line.substr(tag + kTag.size()));
    } else {
      messages.push_back(line);
    }
  }
  return messages;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace inkpress::testing
