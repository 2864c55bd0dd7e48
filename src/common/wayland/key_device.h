#pragma once
// A way into the desktop's input that takes key events by key code, typed with the seat's
// keymap: a virtual keyboard of our own (wlroots), KWin's fake input, the RemoteDesktop portal,
// a mutter remote-desktop session (GNOME). Each one only sends events; which key types what is
// worked out above it, once for all (key_sender.h), and the held-key bookkeeping of requests is
// SenderKeyboard's.

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/wayland/keymap.h"

namespace common::wayland {

// The devices' protocols carry evdev key codes: the xkb keycode minus this.
inline constexpr xkb_keycode_t kEvdevOffset = 8;

class KeyDevice {
 public:
  virtual ~KeyDevice() = default;

  // What the keys are typed with: the keymap the compositor types them with.
  virtual const Keymap& keymap() const = 0;
  virtual xkb_layout_index_t current_layout() const = 0;
  // Whether lock_layout can make another layout active. The keys of a device that cannot are
  // typed in whichever layout the desktop has active, which it tells no client.
  virtual bool switches_layouts() const = 0;
  // Makes `layout` the locked layout for the following keys.
  virtual bool lock_layout(xkb_layout_index_t layout) = 0;
  // One key event (an xkb keycode). False when it could not be sent.
  virtual bool send_key(xkb_keycode_t keycode, bool down) = 0;
  // Waits until the desktop has handled every event sent so far.
  virtual bool sync() = 0;
  // False once the device is gone for good (the compositor or the portal went away or refused
  // us): a new one must be made.
  virtual bool alive() const = 0;

 protected:
  // Keeps account of the keys down: each device's send_key tells every event it sent.
  void note_key(xkb_keycode_t keycode, bool down);
  // Releases the keys still down, newest first, until a release fails: for a device's
  // destructor, so that no key stays held on the desktop.
  void release_held_keys();

 private:
  std::vector<xkb_keycode_t> down_;
};

// A device whose keys the desktop types in whichever of its layouts is active, which it tells no
// client (KWin's fake input, the portal, mutter): keys are looked up in the keymap's first
// layout, and no other can be locked.
class DesktopLayoutDevice : public KeyDevice {
 public:
  const Keymap& keymap() const final { return *keymap_; }
  xkb_layout_index_t current_layout() const final { return 0; }
  bool switches_layouts() const final { return false; }
  bool lock_layout(xkb_layout_index_t layout) final { return layout == current_layout(); }

 protected:
  void set_keymap(std::shared_ptr<Keymap> keymap) { keymap_ = std::move(keymap); }

 private:
  std::shared_ptr<Keymap> keymap_;
};

}  // namespace common::wayland
