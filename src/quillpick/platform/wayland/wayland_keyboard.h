#pragma once
// quillpick's keyboard on Wayland: keys from the seat's keymap, posted on a virtual keyboard of
// our own. Wayland tells no client which keys the user holds, so no modifier counts as held.

#include <memory>
#include <optional>
#include <vector>

#include "common/wayland/virtual_keyboard.h"
#include "quillpick/platform/platform.h"

namespace quillpick::wayland {

class WaylandKeyboard final : public Keyboard {
 public:
  explicit WaylandKeyboard(Clock& clock) : clock_(clock) {}

  std::uint64_t modifier_flags() override;
  // Key codes are xkb keycodes (evdev + 8, the X keycodes of the same keys); 8, the macOS
  // key code of C, stands for the C key position, as on X11.
  std::optional<std::uint16_t> key_code_for_character(char32_t character) override;
  // Nothing where the compositor offers no virtual keyboard.
  std::unique_ptr<KeyEventSource> create_event_source() override;
  std::unique_ptr<KeyEvent> create_key_event(KeyEventSource* source, std::uint16_t key_code,
                                             bool key_down) override;
  void set_flags(KeyEvent& event, std::uint64_t flags) override;
  // As on X11: a key-down presses the modifier keys of its flags (kFlagCommand: Control, with
  // Shift when a terminal emulator is frontmost), then the key; the key-up releases the key,
  // then those modifier keys. Events are spaced by the virtual keyboard's delay, since
  // compositors drop keys that follow each other too closely.
  void post(KeyEvent& event) override;

 private:
  common::wayland::VirtualKeyboard* keyboard();
  std::vector<xkb_keycode_t> modifier_keys_for(std::uint64_t flags);
  void send(xkb_keycode_t keycode, bool down);

  Clock& clock_;
  std::unique_ptr<common::wayland::VirtualKeyboard> keyboard_;
  bool keyboard_failed_ = false;
  std::vector<std::pair<xkb_keycode_t, std::vector<xkb_keycode_t>>> pressed_;
};

}  // namespace quillpick::wayland
