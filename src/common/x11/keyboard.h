#pragma once
// Where keys live in the current keyboard layout, and which modifier keys are held.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace common::x11 {

// What it takes to type one keysym: the key, the core modifiers that select its shift level
// (ShiftMask for capitals, Mod5Mask for the third level on most layouts, ...) and the layout
// group that holds it.
struct KeyStroke {
  KeyCode keycode = 0;
  unsigned int level_modifiers = 0;
  int group = 0;
};

// A snapshot of the server's keyboard mapping. Loading it is a few round trips, so callers
// keep one for a batch of lookups; it does not follow later changes of the mapping. The layout
// group the user has active changes more often: callers that press keys ask current_group
// when they press and pass it as the preferred group.
class KeyboardMap {
 public:
  // Nothing when the server has no XKB extension or refuses the mapping.
  static std::optional<KeyboardMap> load(Display* display);

  // The key typing `keysym`, preferring `preferred_group` (by default the group active when
  // the map was loaded) and the lowest level.
  std::optional<KeyStroke> find_keysym(KeySym keysym,
                                       std::optional<int> preferred_group = std::nullopt) const;
  // The key typing the Unicode character `character`, looked up by its canonical keysym first
  // and then by any keysym that stands for the same character.
  std::optional<KeyStroke> find_character(char32_t character,
                                          std::optional<int> preferred_group = std::nullopt) const;
  // A key that sets the core modifier `mask` (one bit), from the modifier mapping.
  std::optional<KeyCode> key_for_modifier(unsigned int mask) const;
  // The core modifiers that pressing `keycode` sets.
  unsigned int modifiers_of_key(KeyCode keycode) const;
  int current_group() const { return current_group_; }
  int min_keycode() const { return xkb_->min_key_code; }
  int max_keycode() const { return xkb_->max_key_code; }

 private:
  struct XkbFree {
    void operator()(XkbDescPtr xkb) const noexcept;
  };
  struct ModmapFree {
    void operator()(XModifierKeymap* map) const noexcept;
  };
  template <class Match>
  std::optional<KeyStroke> find_first(Match matches, int preferred_group) const;
  std::optional<unsigned int> level_modifiers(KeyCode keycode, int group, int level) const;

  std::shared_ptr<XkbDescRec> xkb_;
  std::shared_ptr<XModifierKeymap> modmap_;
  int current_group_ = 0;
};

// Core modifier bits whose keys are physically down right now (XQueryKeymap against the
// modifier mapping), so lock states such as Caps Lock on do not count as held.
unsigned int held_modifier_mask(Display* display);

// The layout group active now; nothing when the server does not say.
std::optional<int> current_group(Display* display);

// Locks the keyboard to layout group `group`; true when the request went through.
bool lock_group(Display* display, int group);


}  // namespace common::x11
