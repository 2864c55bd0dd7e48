// Keeps a virtual keyboard on the seat of a test session for as long as it runs, as a
// physical keyboard would be: prints "ready" once the compositor has it, then waits to be
// killed.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "common/wayland/virtual_keyboard.h"

int main() {
  auto created = common::wayland::VirtualKeyboard::create();
  if (!created) {
    std::fprintf(stderr, "e2e_seat_keyboard: %s\n", created.error().c_str());
    return 1;
  }
  const auto keyboard = std::move(*created);
  if (!keyboard->sync()) return 1;
  std::puts("ready");
  std::fflush(stdout);
  // Nothing to do but be there, until the compositor goes away.
  auto& connection = keyboard->connection();
  do {
    connection.dispatch_until([] { return false; },
                              common::wayland::deadline_in(std::chrono::hours(1)));
  } while (keyboard->sync());
  return 0;
}
