#include "support/captured_streams.h"

#include <cstdlib>

#include "inkpress/protocol.h"

namespace inkpress::testing {

CapturedStreams::CapturedStreams(Clock* log_clock) {
  answers_.file = open_memstream(&answers_.buffer, &answers_.size);
  diagnostics_.file = open_memstream(&diagnostics_.buffer, &diagnostics_.size);
  set_streams(answers_.file, diagnostics_.file);
  set_log_clock(log_clock);
}

CapturedStreams::~CapturedStreams() {
  set_streams(nullptr, nullptr);
  set_log_clock(nullptr);
  for (Stream* stream : {&answers_, &diagnostics_}) {
    std::fclose(stream->file);
    std::free(stream->buffer);
  }
}

std::string CapturedStreams::read(Stream& stream) {
  // Locked like the writers, since restore threads may log at the same time.
  flockfile(stream.file);
  fflush_unlocked(stream.file);
  std::string text(stream.buffer, stream.size);
  funlockfile(stream.file);
  return text;
}

std::string CapturedStreams::answers() {
  return read(answers_);
}

std::string CapturedStreams::diagnostics() {
  return read(diagnostics_);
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
