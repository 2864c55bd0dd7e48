#include <io.h>
#include <windows.h>

#include <algorithm>

#include "inkpress/line_input.h"
#include "inkpress/stop.h"

namespace inkpress::line_input {

// A pipe's buffer is set by whoever made it (the host): nothing to ready here.
void prepare(int) {}

// A blocking read; a stop request cancels it (stop_signals_win32.cpp), and is told apart from a
// failed read by stop_requested().
long read_some(int fd, int stop_fd, char* buffer, std::size_t capacity) {
  const auto input = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (input == INVALID_HANDLE_VALUE) return 0;
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
  for (;;) {
    if (stop_fd != -1 && stop_requested()) return kStopped;
    DWORD count = 0;
    // An empty read is the end of the input: a console's Control+Z, and under Wine the end of
    // a pipe (Windows reports that as ERROR_BROKEN_PIPE).
    if (ReadFile(input, buffer, chunk, &count, nullptr)) return static_cast<long>(count);
    if (GetLastError() == ERROR_OPERATION_ABORTED) {
      if (stop_fd != -1 && stop_requested()) return kStopped;
      continue;
    }
    return 0;  // ERROR_BROKEN_PIPE: the host closed our input
  }
}

}  // namespace inkpress::line_input
