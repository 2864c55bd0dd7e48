#pragma once
// quillpick's keyboard on macOS without its system calls: the copy shortcut as the CoreGraphics
// calls that make it (an event source, a key-down and a key-up of the key that types "c", each
// with Command as its only flag, each posted), and the modifier keys held. The calls themselves
// sit behind KeyEvents, so this part builds and is tested on every platform.

#include <cstdint>
#include <memory>
#include <optional>

#include "common/keyboard/keyboard.h"

namespace quillpick::mac {

class KeyEventSource {
 public:
  virtual ~KeyEventSource() = default;
};

class KeyEvent {
 public:
  virtual ~KeyEvent() = default;
};

// The system side, in the shape of the CoreGraphics and AppKit calls.
class KeyEvents {
 public:
  virtual ~KeyEvents() = default;
  // Modifier keys held right now, as kFlag* bits.
  virtual std::uint64_t modifier_flags() = 0;
  // The key code that types `character` in the current layout (failing that, in the
  // ASCII-capable layout that Command shortcuts are matched against), or nothing.
  virtual std::optional<std::uint16_t> key_code_for_character(char32_t character) = 0;
  // May give nothing; the result is used without a test (a null source is passed on).
  virtual std::unique_ptr<KeyEventSource> create_event_source() = 0;
  // Nothing when the event cannot be made.
  virtual std::unique_ptr<KeyEvent> create_key_event(KeyEventSource* source, std::uint16_t key_code,
                                                     bool key_down) = 0;
  // Replaces every flag of the event.
  virtual void set_flags(KeyEvent& event, std::uint64_t flags) = 0;
  virtual void post(KeyEvent& event) = 0;
};

// quillpick types nothing but the copy shortcut; single keys are refused.
class EventKeyboard final : public common::Keyboard {
 public:
  explicit EventKeyboard(KeyEvents& events) : events_(events) {}
  common::MaybeError press(const common::Key& key) override;
  common::MaybeError release(const common::Key& key) override;
  // Key down and key up, with no pause between them.
  common::CopyShortcutResult send_copy_shortcut() override;
  std::uint64_t held_modifiers() override { return events_.modifier_flags(); }

 private:
  KeyEvents& events_;
};

}  // namespace quillpick::mac
