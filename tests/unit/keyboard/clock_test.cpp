#include "common/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace common {
namespace {

// A real sleep, however long (up to the longest span a clock holds, whose deadline must not
// overflow), ends when another thread raises its interruption; a raised one stops every sleep
// before it starts, until it is reset.
TEST(SystemClockInterruption, RaiseEndsARealSleep) {
  SystemClock clock;
  Interruption interruption;
  for (const std::chrono::microseconds span :
       {std::chrono::microseconds(std::chrono::hours(1)), std::chrono::microseconds::max()}) {
    std::thread raiser([&interruption] { interruption.raise(); });
    EXPECT_TRUE(clock.interruptible_sleep(span, interruption));
    raiser.join();
    EXPECT_TRUE(clock.interruptible_sleep_ms(3'600'000, interruption));
    interruption.reset();
  }
  EXPECT_FALSE(clock.interruptible_sleep_ms(1, interruption));
  EXPECT_FALSE(clock.interruptible_sleep(std::chrono::microseconds(-1), interruption));
}

}  // namespace
}  // namespace common
