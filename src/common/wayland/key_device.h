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

#include "common/result.h"
#include "common/wayland/keymap.h"

namespace common::wayland {

// The devices' protocols carry evdev key codes: the xkb keycode minus this.
inline constexpr xkb_keycode_t kEvdevOffset = 8;

class KeyDevice {
 public:
  virtual ~KeyDevice() = default;

  // What the keys are typed with: the keymap the compositor types them with.
  virtual const Keymap& keymap() const = 0;
  // The layout the next key is typed in; why it cannot be told where the desktop does not say.
  virtual Result<xkb_layout_index_t> current_layout() = 0;
  // Whether lock_layout can make another layout active. The keys of a device that cannot are
  // typed in whichever layout the desktop has active.
  virtual bool switches_layouts() const = 0;
  // Makes `layout` the locked layout for the following keys.
  virtual bool lock_layout(xkb_layout_index_t layout) = 0;
  // One key event (an xkb keycode). False when it could not be sent.
  virtual bool send_key(xkb_keycode_t keycode, bool down) = 0;
  // Waits until the desktop has handled every event sent so far.
  virtual bool sync() = 0;
  // False once the device is gone for good (the compositor or the portal went away or refused
  // us, or the desktop's layouts changed under its keymap): a new one must be made.
  virtual bool alive() = 0;

 protected:
  // Keeps account of the keys down: each device's send_key tells every event it sent.
  void note_key(xkb_keycode_t keycode, bool down);
  // Releases the keys still down, newest first, until a release fails: for a device's
  // destructor, so that no key stays held on the desktop.
  void release_held_keys();

 private:
  std::vector<xkb_keycode_t> down_;
};

// Why a key's layout is unknown on a desktop that tells no client which of its layouts is active.
inline constexpr const char* kLayoutNotTold =
    "the desktop does not tell which of its keyboard layouts is active";

// Which of the keymap's layouts the desktop types keys in now, where the desktop tells
// (KWin: kwin_layouts.h).
class LayoutSource {
 public:
  virtual ~LayoutSource() = default;
  // An index of `keymap`'s layouts, asked anew each time (the user switches layouts at will);
  // else why it cannot be told.
  virtual Result<xkb_layout_index_t> active_layout(const Keymap& keymap) = 0;
  // False once the desktop's list of layouts changed: the keymap taken before is no longer the
  // one it types with.
  virtual bool layouts_unchanged() = 0;
};

// A device whose keys the desktop types in whichever of its layouts is active (KWin's fake
// input, the portal, mutter): no other layout can be locked, and which one is active is known
// only from a layout source, where the desktop has one.
class DesktopLayoutDevice : public KeyDevice {
 public:
  const Keymap& keymap() const final { return *keymap_; }
  // The only layout of a keymap with one, without asking; else the source's answer, checked
  // against the keymap; kLayoutNotTold without a source.
  Result<xkb_layout_index_t> current_layout() final;
  bool switches_layouts() const final { return false; }
  bool lock_layout(xkb_layout_index_t) final { return false; }

 protected:
  void set_keymap(std::shared_ptr<Keymap> keymap) { keymap_ = std::move(keymap); }
  void set_layout_source(std::unique_ptr<LayoutSource> source) { source_ = std::move(source); }
  // False once the layout source saw the desktop's layouts change after the keymap was taken.
  bool keymap_current() { return !source_ || source_->layouts_unchanged(); }

 private:
  std::shared_ptr<Keymap> keymap_;
  std::unique_ptr<LayoutSource> source_;
};

}  // namespace common::wayland
