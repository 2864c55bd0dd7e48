// quillpick's log on POSIX systems: standard error and syslog(3).
#include <syslog.h>
#include <unistd.h>

#include "quillpick/platform/portable_services.h"

namespace quillpick {
namespace {

// Writes all of `text` with as few write(2) calls as the descriptor allows, so that a line is
// not split between writers; errors (a closed stderr) are ignored.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void ProcessSystemLog::log(std::string_view line) {
  const std::string text(line);
  ::syslog(LOG_NOTICE, "%s", text.c_str());
  std::string decorated =
      decorateLogLine(common::SystemClock().now_seconds(), static_cast<long>(::getpid()), line);
  decorated += '\n';
  writeAll(STDERR_FILENO, decorated);
}

}  // namespace quillpick
