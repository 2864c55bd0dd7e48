#pragma once
// Synthesized key events through the XTest extension.

#include <X11/Xlib.h>

namespace common::x11 {

// Whether the server offers XTest (and so accepts synthesized input from this client).
bool has_xtest(Display* display);

// Posts one key-down or key-up of `keycode` and waits until the server has handled it, so
// that events posted afterwards, and clipboard requests made afterwards, come after it.
// False when the server refused the event.
bool send_key_event(Display* display, KeyCode keycode, bool down);

}  // namespace common::x11
