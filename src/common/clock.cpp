#include "common/clock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace common {
namespace {

std::chrono::microseconds milliseconds_span(std::uint64_t ms) {
  using Rep = std::chrono::microseconds::rep;
  constexpr auto kMaxMs = static_cast<std::uint64_t>(std::numeric_limits<Rep>::max() / 1000);
  if (ms > kMaxMs) return std::chrono::microseconds::max();
  return std::chrono::milliseconds(static_cast<Rep>(ms));
}

}  // namespace

void Interruption::raise() {
  {
    std::lock_guard lock(mutex_);
    raised_ = true;
  }
  changed_.notify_all();
}

bool Interruption::raised() const {
  std::lock_guard lock(mutex_);
  return raised_;
}

bool Interruption::wait_for(std::chrono::microseconds span) const {
  using std::chrono::microseconds;
  // Waited in pieces: a deadline of now + span overflows for the longest spans.
  constexpr microseconds kPiece = std::chrono::hours(24);
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!raised_) {
    const auto waited =
        std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
    if (waited >= span) return false;
    changed_.wait_for(lock, std::min(span - waited, kPiece));
  }
  return true;
}

void Interruption::reset() {
  std::lock_guard lock(mutex_);
  raised_ = false;
}

bool Clock::interruptible_sleep(std::chrono::microseconds span, const Interruption& interruption) {
  if (interruption.raised()) return true;
  sleep(span);
  return interruption.raised();
}

void Clock::sleep_ms(std::uint64_t ms) {
  sleep(milliseconds_span(ms));
}

bool Clock::interruptible_sleep_ms(std::uint64_t ms, const Interruption& interruption) {
  return interruptible_sleep(milliseconds_span(ms), interruption);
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

bool SystemClock::interruptible_sleep(std::chrono::microseconds span,
                                      const Interruption& interruption) {
  if (span <= std::chrono::microseconds::zero()) return interruption.raised();
  return interruption.wait_for(span);
}

}  // namespace common
