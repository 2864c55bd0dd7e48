// The shared real-time services: the log line's prefix and the thread semaphore's deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "quillpick/platform/portable_services.h"

namespace quillpick {
namespace {

TEST(ProcessLog, LinePrefixedWithLocalDateTimeAndProcessAndKeptVerbatim) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(decorateLogLine(1767268800.5, 42, "[quillpick] 100% %s %n"),
            "2026-01-01 12:00:00.500 quillpick[42] [quillpick] 100% %s %n");
  EXPECT_EQ(decorateLogLine(1767268800.9999, 7, "x"), "2026-01-01 12:00:00.999 quillpick[7] x");
}

TEST(ThreadQueue, SemaphoreWaitsForSignalOrDeadline) {
  ThreadWorkQueue queue;
  const auto idle = queue.make_semaphore();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(idle->wait_ms(20));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));

  const auto done = queue.make_semaphore();
  auto ran = std::make_shared<std::atomic<bool>>(false);
  queue.dispatch_async([done, ran] {
    *ran = true;
    done->signal();
  });
  EXPECT_TRUE(done->wait_ms(10'000));
  EXPECT_TRUE(*ran);

  done->signal();  // a counting semaphore: one signal, one wait
  EXPECT_TRUE(done->wait_ms(0));
  EXPECT_FALSE(done->wait_ms(0));
}

}  // namespace
}  // namespace quillpick
