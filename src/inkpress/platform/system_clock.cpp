#include "inkpress/platform/system_clock.h"

#include <thread>

namespace inkpress {

void SystemClock::sleep_ms(std::uint64_t ms) {
  if (ms == 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::chrono::system_clock::time_point SystemClock::now() {
  return std::chrono::system_clock::now();
}

}  // namespace inkpress
