#include "quillpick/platform/clipboard_pasteboard.h"

namespace quillpick::detail {

// The error text comes from the clipboard and never holds the content being written.
void log_write_failure(SystemLog& log, std::string_view what, const common::MaybeError& error) {
  if (!error) return;
  std::string line = "[quillpick] Failed to ";
  line += what;
  line += " the clipboard: ";
  line += *error;
  log.log(line);
}

common::clipboard::ReadLog read_log(SystemLog& log) {
  return [&log](std::string_view line) { log.log("[quillpick] " + std::string(line)); };
}

}  // namespace quillpick::detail
