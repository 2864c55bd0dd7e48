#pragma once
// A keyboard over a key sender: the held-key bookkeeping, the event pacing and the copy shortcut
// written once for every display server, which only maps keys to key codes and sends one key
// event (see KeySender).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/keyboard/keyboard.h"

namespace common {

// X11 and xkbcommon number keys alike (evdev code + 8).
using Keycode = std::uint32_t;

// The keys that type one key of ours, in press order (the shift-level modifiers a character needs
// come first), and the layout (X11: group) it must be typed in when not the active one.
struct KeyChord {
  std::vector<Keycode> keycodes;
  std::optional<std::uint32_t> layout;
};

// A key the keyboard pressed and has not released, with the keys that make it up.
struct HeldKey {
  Key key;
  std::vector<Keycode> keycodes;
};

// Whether `held` holds `key`.
bool holds(const std::vector<HeldKey>& held, const Key& key);
// A key sender's error for a layout without a key for `what` ("the character U+00E9 'é'").
std::string not_in_layout(const std::string& what);

// One display server's way of typing.
class KeySender {
 public:
  virtual ~KeySender() = default;
  // The layout active now: the user may switch layouts at any time, also between two keys.
  virtual std::uint32_t current_layout() = 0;
  // The keys that type `key`, preferring `layout`; `held` is what the keyboard holds now, in
  // the order pressed. The error says what the layout lacks.
  virtual Result<KeyChord> chord_for(const Key& key, std::uint32_t layout,
                                     const std::vector<HeldKey>& held) = 0;
  // Makes `layout` the active one for the keys sent next.
  virtual bool lock_layout(std::uint32_t layout) = 0;
  // One key event, handled by the system before this returns where the system can tell.
  virtual bool send_key(Keycode keycode, bool down) = 0;
  // Why no key can reach the system any more (its connection is gone); nothing while it can.
  virtual MaybeError connection_lost() { return std::nullopt; }
  // Waits until the system has handled every key sent so far.
  virtual void wait_until_handled() {}
  // Modifier keys held right now, as kFlag* bits; 0 where the system does not tell.
  virtual std::uint64_t held_modifiers() { return 0; }
  virtual bool paste_shortcut_reads_primary() { return false; }
  // The key at the C key's position on an ANSI keyboard, for the copy shortcut in a layout where
  // no key types "c" (xkb numbering by default).
  virtual Keycode c_key_position() { return kXkbKeycodeC; }
};

class SenderKeyboard final : public Keyboard {
 public:
  SenderKeyboard(std::unique_ptr<KeySender> sender, Clock& clock);
  SenderKeyboard(const SenderKeyboard&) = delete;
  SenderKeyboard& operator=(const SenderKeyboard&) = delete;
  // Releases what is still held, most recently pressed first, each key once.
  ~SenderKeyboard() override;

  MaybeError press(const Key& key) override;
  MaybeError release(const Key& key) override;
  // Control, then "c", released in the opposite order. A Control the user holds is in effect
  // already and is left alone: pressing and releasing it again would leave the system counting
  // it as up while the key is still down.
  CopyShortcutResult send_copy_shortcut() override;
  std::uint64_t held_modifiers() override { return sender_->held_modifiers(); }
  bool paste_shortcut_reads_primary() override { return sender_->paste_shortcut_reads_primary(); }

  // From now on the copy shortcut presses Control even when the system shows it held: for when
  // another of our processes may be the one holding it (and may let go at any time).
  void press_held_modifiers_too() { press_held_modifiers_ = true; }

 private:
  MaybeError press_chord(const Key& key, const KeyChord& chord, std::uint32_t layout_before);
  MaybeError press_copy_key();
  void release_keycodes(const std::vector<Keycode>& keycodes);

  std::unique_ptr<KeySender> sender_;
  Clock& clock_;
  std::vector<HeldKey> held_;
  bool press_held_modifiers_ = false;
};

}  // namespace common
