#pragma once
// The keyboard both programs type on. Portable code asks for keys and chords; each backend
// knows how its system takes key events.

#include <cstdint>
#include <string>
#include <utility>

#include "common/keyboard/keys.h"
#include "common/result.h"

namespace common {

// The wait before every press and every release of a keyboard that types single keys: some
// applications and compositors drop keys that follow each other more closely.
inline constexpr std::uint64_t kKeyEventDelayMs = 20;

// How a copy shortcut went. The two failures are told apart because the key-down may already
// have reached the application when the key-up cannot be made.
enum class CopyShortcutResult { Sent, KeyDownFailed, KeyUpFailed };

// Posts keyboard events to the frontmost application. A keyboard that types single keys (Linux's
// SenderKeyboard, inkpress's macOS synthesizer) waits a per-event delay (20 ms) through the clock
// before every press and release, remembers the keys it holds down, and releases each of them
// once when it is destroyed.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual MaybeError press(const Key& key) = 0;
  virtual MaybeError release(const Key& key) = 0;
  // Press, then release.
  virtual MaybeError click(const Key& key) {
    if (auto error = press(key)) return error;
    return release(key);
  }
  // The system's copy shortcut (Command+C on macOS, Control+C elsewhere), on the key that types
  // "c" in the current layout. By default Control, "c", then their releases in the opposite
  // order.
  virtual CopyShortcutResult send_copy_shortcut() { return copy_with(NamedKey::Control); }
  // Modifier keys held right now, as kFlag* bits; 0 where the system does not tell.
  virtual std::uint64_t held_modifiers() { return 0; }
  // Whether the paste shortcut, pressed now, may paste the system's primary selection rather
  // than the clipboard (X11 terminal emulators: Shift+Insert).
  virtual bool paste_shortcut_reads_primary() { return false; }

 protected:
  // `modifier`, "c", then their releases in the opposite order, through press and release.
  CopyShortcutResult copy_with(NamedKey modifier);
};

// A keyboard for where none can be had: every key fails with the reason.
class UnavailableKeyboard final : public Keyboard {
 public:
  explicit UnavailableKeyboard(std::string reason) : reason_(std::move(reason)) {}
  MaybeError press(const Key&) override { return reason_; }
  MaybeError release(const Key&) override { return reason_; }
  CopyShortcutResult send_copy_shortcut() override { return CopyShortcutResult::KeyDownFailed; }

 private:
  std::string reason_;
};

}  // namespace common
