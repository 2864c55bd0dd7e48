#pragma once
// The user's keyboard layout as an xkbcommon keymap, and where keys live in it.

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace common::wayland {

class Connection;

// What it takes to type one keysym: the key, the modifiers that select its shift level
// (an xkb modifier mask: Shift for capitals, the level-3 modifier on many layouts, ...) and the
// layout that holds it.
struct KeyStroke {
  xkb_keycode_t keycode = 0;
  xkb_mod_mask_t level_modifiers = 0;
  xkb_layout_index_t layout = 0;
};

class Keymap {
 public:
  // The keymap our seat's keyboard uses (its wl_keyboard.keymap event); when the seat has no
  // keyboard or sends none in time, the layout named by the XKB_DEFAULT_* environment (US
  // when unset). An error only when neither can be compiled.
  static Result<std::shared_ptr<Keymap>> for_seat(Connection& connection);
  static Result<std::shared_ptr<Keymap>> from_string(const std::string& text);
  static Result<std::shared_ptr<Keymap>> from_environment();
  ~Keymap();
  Keymap(const Keymap&) = delete;
  Keymap& operator=(const Keymap&) = delete;

  xkb_keymap* keymap() const { return keymap_; }
  // The keymap as text (uploaded to the compositor by a virtual keyboard).
  const std::string& text() const { return text_; }

  // The key typing `keysym`, preferring `current_layout` and the lowest level.
  std::optional<KeyStroke> find_keysym(xkb_keysym_t keysym,
                                       xkb_layout_index_t current_layout) const;
  // The key typing the Unicode character, by its canonical keysym first, then by any keysym
  // standing for the same character.
  std::optional<KeyStroke> find_character(char32_t character,
                                          xkb_layout_index_t current_layout) const;
  // A key whose press sets the modifier bits `mask` (one modifier), lowest keycode first, so
  // the left-hand keys win.
  std::optional<xkb_keycode_t> key_for_modifier(xkb_mod_mask_t mask) const;
  // The modifier mask of a named modifier ("Shift", "Control", "Mod1", "Mod4", ...); 0 if absent.
  xkb_mod_mask_t modifier_mask(const char* name) const;

 private:
  Keymap(xkb_context* context, xkb_keymap* keymap, std::string text);
  template <class Match>
  std::optional<KeyStroke> find_first(Match matches, xkb_layout_index_t current_layout) const;
  std::optional<xkb_mod_mask_t> level_modifiers(xkb_keycode_t keycode, xkb_layout_index_t layout,
                                                xkb_level_index_t level) const;

  xkb_context* context_;
  xkb_keymap* keymap_;
  std::string text_;
};


}  // namespace common::wayland
