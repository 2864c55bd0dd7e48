#pragma once
// A keyboard that types evdev key codes of the user's keymap into the desktop: the compositor's
// virtual keyboard on wlroots desktops, a remote-desktop session's keyboard on GNOME. What key
// types what is worked out above it (key_sender.h), once for both.

#include <xkbcommon/xkbcommon.h>

#include "common/wayland/keymap.h"

namespace common::wayland {

class KeyDevice {
 public:
  virtual ~KeyDevice() = default;
  // The keymap the desktop reads the keys in.
  virtual const Keymap& keymap() const = 0;
  virtual xkb_layout_index_t current_layout() const = 0;
  // One key event (an xkb keycode); false when it could not be sent.
  virtual bool send_key(xkb_keycode_t keycode, bool down) = 0;
  // Makes `layout` the one the following keys are read in.
  virtual bool lock_layout(xkb_layout_index_t layout) = 0;
  // False where the keys are always read in the desktop's current layout: a character found
  // only in another one cannot be typed.
  virtual bool can_lock_layout() const { return true; }
  // Waits until the desktop has handled every event sent so far.
  virtual bool sync() = 0;
  // False once the device is gone (the compositor went away or refused it).
  virtual bool alive() const = 0;
};

}  // namespace common::wayland
