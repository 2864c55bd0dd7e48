#pragma once
// Deadlines of the calls that wait on another process (a display server, the session bus, a
// clipboard owner): points on the steady clock, and what is left of one as a poll() timeout.

#include <algorithm>
#include <chrono>
#include <climits>

namespace common {

using Deadline = std::chrono::steady_clock::time_point;

inline Deadline deadline_in(std::chrono::milliseconds span) {
  return std::chrono::steady_clock::now() + span;
}

// Whole milliseconds until `deadline`, rounded up (a wait never ends before it); 0 once passed.
inline int milliseconds_left(Deadline deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace common
