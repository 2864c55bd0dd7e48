// Prints the app_id of the desktop's active window, for tests that must wait until a window
// they started has the focus on a compositor without a command-line client of its own (KWin).
// Exit status 1 when no window is active or the compositor lists none to us.
#include <cstdio>

#include "common/wayland/toplevels.h"

int main() {
  const auto active = common::wayland::activated_toplevel();
  if (!active) return 1;
  std::puts(active->app_id.c_str());
  return 0;
}
