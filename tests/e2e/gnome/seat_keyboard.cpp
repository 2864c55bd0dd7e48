// Keeps a remote-desktop session's keyboard on GNOME's seat for as long as it runs, as a
// physical keyboard would be: on a seat without one, the first key of every new keyboard is
// lost, and so is the first key a window shown after it gets. Presses one harmless key (Shift),
// prints "ready", then waits to be killed.
#include <unistd.h>

#include <cstdio>

#include "common/gnome/keyboard.h"
#include "common/keyboard/sender_keyboard.h"

int main() {
  auto created = common::gnome::SessionKeyboard::create();
  if (!created) {
    std::fprintf(stderr, "e2e_gnome_seat_keyboard: %s\n", created.error().c_str());
    return 1;
  }
  const auto keyboard = std::move(*created);
  constexpr xkb_keycode_t kLeftShift = 50;
  if (!keyboard->send_key(kLeftShift, true) || !keyboard->send_key(kLeftShift, false)) return 1;
  if (!keyboard->sync()) return 1;
  std::puts("ready");
  std::fflush(stdout);
  // Nothing to do but be there, until mutter goes away.
  while (keyboard->sync()) sleep(1);
  return 0;
}
