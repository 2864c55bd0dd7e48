#pragma once
// The system's side of LineReader: reading what standard input holds, and noticing a stop
// request while waiting for it (line_input.cpp on POSIX systems, line_input_win32.cpp on
// Windows).

#include <cstddef>

namespace inkpress::line_input {

inline constexpr long kStopped = -1;

// Readies `fd` for requests of megabytes where the system allows it.
void prepare(int fd);

// Waits for input on `fd`, or for a stop request when `stop_fd` (from stop_signal_fd()) is not
// -1, and reads at most `capacity` bytes: how many came (more than 0), 0 when the input ended or
// failed, kStopped when a stop was requested.
long read_some(int fd, int stop_fd, char* buffer, std::size_t capacity);

}  // namespace inkpress::line_input
