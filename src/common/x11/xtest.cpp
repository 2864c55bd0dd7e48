#include "common/x11/xtest.h"

#include <X11/extensions/XTest.h>

#include "common/x11/connection.h"

namespace common::x11 {

bool has_xtest(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  return XTestQueryExtension(display, &event_base, &error_base, &major, &minor) == True;
}

bool send_key_event(Display* display, KeyCode keycode, bool down) {
  ErrorTrap trap(display);
  if (XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime) == 0) return false;
  return trap.sync_ok();
}

}  // namespace common::x11
