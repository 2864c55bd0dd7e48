#pragma once
// Keyboard synthesizer on a Wayland virtual keyboard: finds keys in the user's keymap and
// presses them, modifier keys included, on a keyboard of our own on the seat.

#include <memory>
#include <optional>
#include <vector>

#include "common/wayland/virtual_keyboard.h"
#include "inkpress/platform/platform.h"

namespace inkpress::wayland {

class VirtualKeyboardSynthesizer final : public KeyboardSynthesizer {
 public:
  // kNoVirtualKeyboardError where the compositor offers no virtual keyboard.
  static Result<std::unique_ptr<KeyboardSynthesizer>> create(Clock& clock);
  ~VirtualKeyboardSynthesizer() override;

  MaybeError press(const Key& key) override;
  MaybeError release(const Key& key) override;
  MaybeError click(const Key& key) override;

 private:
  // The keys that make up one key of ours, in press order (the shift-level modifiers a
  // character needs come first), and the layout it must be typed in.
  struct Chord {
    std::vector<xkb_keycode_t> keycodes;
    std::optional<xkb_layout_index_t> layout;
  };
  struct HeldKey {
    Key key;
    std::vector<xkb_keycode_t> keycodes;
  };

  VirtualKeyboardSynthesizer(std::unique_ptr<common::wayland::VirtualKeyboard> keyboard,
                             Clock& clock);
  Result<Chord> resolve(const Key& key);
  Result<xkb_keycode_t> keycode_for_named(NamedKey key);
  Result<Chord> chord_for_character(char32_t character);
  Result<Chord> shortcut_modifier_chord();
  bool is_held(xkb_keycode_t keycode) const;
  void release_keycodes(const std::vector<xkb_keycode_t>& keycodes);

  std::unique_ptr<common::wayland::VirtualKeyboard> keyboard_;
  Clock& clock_;
  std::vector<HeldKey> held_;
};

}  // namespace inkpress::wayland
