#include "common/clock.h"

#include <cmath>
#include <limits>
#include <thread>

namespace common {

void Clock::sleep_ms(std::uint64_t ms) {
  using Rep = std::chrono::microseconds::rep;
  constexpr auto kMaxMs = static_cast<std::uint64_t>(std::numeric_limits<Rep>::max() / 1000);
  if (ms > kMaxMs) return sleep(std::chrono::microseconds::max());
  sleep(std::chrono::milliseconds(static_cast<Rep>(ms)));
}

void Clock::sleep_seconds(double seconds) {
  if (!(seconds > 0)) return sleep(std::chrono::microseconds::zero());
  constexpr double kMaxSeconds =
      static_cast<double>(std::chrono::microseconds::max().count()) / 1e6;
  if (seconds >= kMaxSeconds) return sleep(std::chrono::microseconds::max());
  sleep(std::chrono::microseconds(std::llround(seconds * 1e6)));
}

double Clock::now_seconds() {
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::microseconds>(now().time_since_epoch());
  return static_cast<double>(since_epoch.count()) / 1e6;
}

void SystemClock::sleep(std::chrono::microseconds span) {
  if (span <= std::chrono::microseconds::zero()) return;
  std::this_thread::sleep_for(span);
}

std::chrono::system_clock::time_point SystemClock::now() {
  return std::chrono::system_clock::now();
}

}  // namespace common
