#pragma once
// The one time source and sleeper of both programs. Every pause goes through it, so tests run on
// virtual time. Implementations must be safe to use from several threads.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace common {

// Cuts interruptible sleeps short (Clock::interruptible_sleep). Once raised it stays raised
// until reset(). Safe to use from any thread, though not from a signal handler, which may not
// lock or wake: a handler hands over to a thread that raises it.
class Interruption {
 public:
  void raise();
  bool raised() const;
  // Blocks the calling thread for up to `span` of real time; returns early, true, once raised.
  bool wait_for(std::chrono::microseconds span) const;
  // Lowered again, for a process (a test) that goes on after the interruption.
  void reset();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool raised_ = false;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // A span of zero or less returns at once.
  virtual void sleep(std::chrono::microseconds span) = 0;
  // Wall-clock time (may lie before the Unix epoch when the system clock is wrong).
  virtual std::chrono::system_clock::time_point now() = 0;
  // Sleeps like sleep(), but ends as soon as `interruption` is raised, at once when it already
  // is; returns whether it was raised. This default looks only before and after the sleep,
  // which suits clocks that do not really wait; clocks that do wake at the raise.
  virtual bool interruptible_sleep(std::chrono::microseconds span,
                                   const Interruption& interruption);

  // Whole milliseconds, as inkpress counts its pauses; spans beyond the clock's range sleep for
  // the longest span it can hold.
  void sleep_ms(std::uint64_t ms);
  bool interruptible_sleep_ms(std::uint64_t ms, const Interruption& interruption);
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
  bool interruptible_sleep(std::chrono::microseconds span,
                           const Interruption& interruption) override;
};

}  // namespace common
