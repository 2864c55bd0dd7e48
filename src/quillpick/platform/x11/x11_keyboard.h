#pragma once
// quillpick's keyboard on X11: held modifiers from the server's key state, keys from the XKB
// layout, and key events posted through XTest.

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "common/x11/keyboard.h"
#include "quillpick/platform/platform.h"
#include "quillpick/platform/x11/connection.h"

namespace quillpick::x11 {

// Key codes here are X keycodes, with one exception: 8, the macOS virtual key code of the C
// key, which is no key on an evdev keyboard (X keycodes of real keys start at 9), stands for
// the C key position (X keycode 54), so a fixed-position copy shortcut works unchanged.
inline constexpr std::uint16_t kMacVirtualKeyC = 8;
inline constexpr KeyCode kEvdevKeyC = 54;

class X11Keyboard final : public Keyboard {
 public:
  explicit X11Keyboard(LazyDisplay& display) : display_(display) {}

  std::uint64_t modifier_flags() override;
  std::optional<std::uint16_t> key_code_for_character(char32_t character) override;
  std::unique_ptr<KeyEventSource> create_event_source() override;
  std::unique_ptr<KeyEvent> create_key_event(KeyEventSource* source, std::uint16_t key_code,
                                             bool key_down) override;
  void set_flags(KeyEvent& event, std::uint64_t flags) override;
  // A key-down presses the modifier keys of its flags that are not held already (kFlagCommand:
  // Control), then the key; the key-up releases the key, then the modifier keys its key-down
  // pressed.
  void post(KeyEvent& event) override;

  // From now on the shortcut's modifiers are pressed even when the server shows them held:
  // for when another of our processes may be the one holding them (and may let go at any time).
  void press_held_modifiers_too() { press_held_modifiers_ = true; }

 private:
  const common::x11::KeyboardMap* keyboard_map();
  std::vector<KeyCode> modifier_keys_for(std::uint64_t flags);

  LazyDisplay& display_;
  std::optional<common::x11::KeyboardMap> map_;
  bool press_held_modifiers_ = false;
  // Modifier keys pressed for each key still down, released with it.
  std::vector<std::pair<KeyCode, std::vector<KeyCode>>> pressed_;
};

}  // namespace quillpick::x11
