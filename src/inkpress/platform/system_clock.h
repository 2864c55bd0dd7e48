#pragma once

#include "inkpress/platform/platform.h"

namespace inkpress {

// Real time: sleeps the calling thread, reads the system clock.
class SystemClock final : public Clock {
 public:
  void sleep_ms(std::uint64_t ms) override;
  std::chrono::system_clock::time_point now() override;
};

}  // namespace inkpress
