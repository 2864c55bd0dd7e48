#include "common/x11/keyboard.h"

#include <xkbcommon/xkbcommon.h>

#include <bit>
#include <cstdio>
#include <vector>

#include "common/utf8.h"

namespace common::x11 {

void KeyboardMap::XkbFree::operator()(XkbDescPtr xkb) const noexcept {
  if (xkb != nullptr) XkbFreeKeyboard(xkb, XkbAllComponentsMask, True);
}

void KeyboardMap::ModmapFree::operator()(XModifierKeymap* map) const noexcept {
  if (map != nullptr) XFreeModifiermap(map);
}

std::optional<KeyboardMap> KeyboardMap::load(Display* display) {
  XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  if (xkb == nullptr) return std::nullopt;
  KeyboardMap map;
  map.xkb_.reset(xkb, XkbFree{});
  XModifierKeymap* modmap = XGetModifierMapping(display);
  if (modmap == nullptr) return std::nullopt;
  map.modmap_.reset(modmap, ModmapFree{});
  XkbStateRec state{};
  if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) map.current_group_ = state.group;
  return map;
}

// The cheapest modifier combination that selects `level`; Lock is never used because
// toggling Caps Lock would outlive the key press.
std::optional<unsigned int> KeyboardMap::level_modifiers(KeyCode keycode, int group,
                                                         int level) const {
  if (level == 0) return 0u;
  XkbKeyTypePtr type = XkbKeyKeyType(xkb_.get(), keycode, group);
  std::optional<unsigned int> best;
  for (int i = 0; i < type->map_count; ++i) {
    const XkbKTMapEntryRec& entry = type->map[i];
    if (!entry.active || entry.level != level || (entry.mods.mask & LockMask) != 0) continue;
    if (!best || std::popcount(entry.mods.mask) < std::popcount(*best)) best = entry.mods.mask;
  }
  return best;
}

template <class Match>
std::optional<KeyStroke> KeyboardMap::find_first(Match matches, int preferred_group) const {
  XkbDescPtr xkb = xkb_.get();
  const int groups = XkbNumKbdGroups;
  std::vector<int> group_order{preferred_group};
  for (int group = 0; group < groups; ++group) {
    if (group != preferred_group) group_order.push_back(group);
  }
  for (int group : group_order) {
    for (int level = 0; level < XkbMaxShiftLevel; ++level) {
      for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        const auto keycode = static_cast<KeyCode>(code);
        if (group >= XkbKeyNumGroups(xkb, keycode)) continue;
        if (level >= XkbKeyGroupWidth(xkb, keycode, group)) continue;
        if (!matches(XkbKeySymEntry(xkb, keycode, level, group))) continue;
        if (auto modifiers = level_modifiers(keycode, group, level)) {
          return KeyStroke{keycode, *modifiers, group};
        }
      }
    }
  }
  return std::nullopt;
}

std::optional<KeyStroke> KeyboardMap::find_keysym(KeySym keysym,
                                                  std::optional<int> preferred_group) const {
  if (keysym == NoSymbol) return std::nullopt;
  return find_first([keysym](KeySym candidate) { return candidate == keysym; },
                    preferred_group.value_or(current_group_));
}

std::optional<KeyStroke> KeyboardMap::find_character(char32_t character,
                                                     std::optional<int> preferred_group) const {
  // A line feed is typed with the Return key, which layouts list as a carriage return.
  if (character == U'\n') character = U'\r';
  if (auto stroke = find_keysym(xkb_utf32_to_keysym(character), preferred_group)) return stroke;
  return find_first(
      [character](KeySym candidate) {
        return candidate != NoSymbol &&
               xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(candidate)) == character;
      },
      preferred_group.value_or(current_group_));
}

std::optional<KeyCode> KeyboardMap::key_for_modifier(unsigned int mask) const {
  if (std::popcount(mask) != 1) return std::nullopt;
  const int index = std::countr_zero(mask);
  const int per_modifier = modmap_->max_keypermod;
  for (int i = 0; i < per_modifier; ++i) {
    KeyCode keycode = modmap_->modifiermap[index * per_modifier + i];
    if (keycode != 0) return keycode;
  }
  return std::nullopt;
}

unsigned int KeyboardMap::modifiers_of_key(KeyCode keycode) const {
  unsigned int mask = 0;
  const int per_modifier = modmap_->max_keypermod;
  for (int index = 0; index < 8; ++index) {
    for (int i = 0; i < per_modifier; ++i) {
      if (modmap_->modifiermap[index * per_modifier + i] == keycode) mask |= 1u << index;
    }
  }
  return mask;
}

unsigned int held_modifier_mask(Display* display) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  XModifierKeymap* modmap = XGetModifierMapping(display);
  if (modmap == nullptr) return 0;
  unsigned int mask = 0;
  for (int index = 0; index < 8; ++index) {
    for (int i = 0; i < modmap->max_keypermod; ++i) {
      const KeyCode keycode = modmap->modifiermap[index * modmap->max_keypermod + i];
      if (keycode != 0 && ((keys[keycode / 8] >> (keycode % 8)) & 1) != 0) mask |= 1u << index;
    }
  }
  XFreeModifiermap(modmap);
  return mask;
}

std::optional<int> current_group(Display* display) {
  XkbStateRec state{};
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return std::nullopt;
  return state.group;
}

bool lock_group(Display* display, int group) {
  return XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned int>(group)) == True;
}

}  // namespace common::x11
