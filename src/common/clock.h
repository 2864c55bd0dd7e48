#pragma once
// The one time source and sleeper of both programs. Every pause goes through it, so tests run on
// virtual time. Implementations must be safe to use from several threads.

#include <chrono>
#include <cstdint>

namespace common {

class Clock {
 public:
  virtual ~Clock() = default;
  // A span of zero or less returns at once.
  virtual void sleep(std::chrono::microseconds span) = 0;
  // Wall-clock time (may lie before the Unix epoch when the system clock is wrong).
  virtual std::chrono::system_clock::time_point now() = 0;

  // Whole milliseconds, as inkpress counts its pauses; spans beyond the clock's range sleep for
  // the longest span it can hold.
  void sleep_ms(std::uint64_t ms);
  // Seconds with fractions, as quillpick counts its pauses (to the microsecond).
  void sleep_seconds(double seconds);
  // now() as seconds since the Unix epoch, to the microsecond.
  double now_seconds();
};

// Real time: sleeps the calling thread, reads the system clock.
class SystemClock final : public Clock {
 public:
  void sleep(std::chrono::microseconds span) override;
  std::chrono::system_clock::time_point now() override;
};

}  // namespace common
