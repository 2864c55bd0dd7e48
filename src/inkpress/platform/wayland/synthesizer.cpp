#include "inkpress/platform/wayland/synthesizer.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

#include "common/wayland/toplevels.h"
#include "common/linux/app_classes.h"

namespace inkpress::wayland {
namespace {

constexpr std::uint64_t kEventDelayMs = 20;
constexpr const char* kPressFailed =
    "simulating input failed: (failed creating event to press the key)";
constexpr const char* kReleaseFailed =
    "simulating input failed: (failed creating event to release the key)";

struct NamedKeySym {
  NamedKey key;
  xkb_keysym_t keysym;
  const char* modifier;  // the modifier a modifier key sets, for layouts without its keysym
};

constexpr NamedKeySym kNamedKeySyms[] = {
    {NamedKey::Return, XKB_KEY_Return, nullptr},
    {NamedKey::Tab, XKB_KEY_Tab, nullptr},
    {NamedKey::Space, XKB_KEY_space, nullptr},
    {NamedKey::Backspace, XKB_KEY_BackSpace, nullptr},
    {NamedKey::ForwardDelete, XKB_KEY_Delete, nullptr},
    {NamedKey::Escape, XKB_KEY_Escape, nullptr},
    {NamedKey::Home, XKB_KEY_Home, nullptr},
    {NamedKey::End, XKB_KEY_End, nullptr},
    {NamedKey::PageUp, XKB_KEY_Prior, nullptr},
    {NamedKey::PageDown, XKB_KEY_Next, nullptr},
    {NamedKey::UpArrow, XKB_KEY_Up, nullptr},
    {NamedKey::DownArrow, XKB_KEY_Down, nullptr},
    {NamedKey::LeftArrow, XKB_KEY_Left, nullptr},
    {NamedKey::RightArrow, XKB_KEY_Right, nullptr},
    {NamedKey::F1, XKB_KEY_F1, nullptr},
    {NamedKey::F2, XKB_KEY_F2, nullptr},
    {NamedKey::F3, XKB_KEY_F3, nullptr},
    {NamedKey::F4, XKB_KEY_F4, nullptr},
    {NamedKey::F5, XKB_KEY_F5, nullptr},
    {NamedKey::F6, XKB_KEY_F6, nullptr},
    {NamedKey::F7, XKB_KEY_F7, nullptr},
    {NamedKey::F8, XKB_KEY_F8, nullptr},
    {NamedKey::F9, XKB_KEY_F9, nullptr},
    {NamedKey::F10, XKB_KEY_F10, nullptr},
    {NamedKey::F11, XKB_KEY_F11, nullptr},
    {NamedKey::F12, XKB_KEY_F12, nullptr},
    {NamedKey::Shift, XKB_KEY_Shift_L, XKB_MOD_NAME_SHIFT},
    {NamedKey::Control, XKB_KEY_Control_L, XKB_MOD_NAME_CTRL},
    {NamedKey::Option, XKB_KEY_Alt_L, XKB_MOD_NAME_ALT},
    {NamedKey::Command, XKB_KEY_Super_L, XKB_MOD_NAME_LOGO},
};

std::string not_in_layout(const std::string& what) {
  return "simulating input failed: (" + what + " is not in the current keyboard layout)";
}

}  // namespace

VirtualKeyboardSynthesizer::VirtualKeyboardSynthesizer(
    std::shared_ptr<common::wayland::VirtualKeyboard> keyboard, Clock& clock)
    : keyboard_(std::move(keyboard)), clock_(clock) {}

// What this synthesizer still holds is released, newest first; the keyboard stays.
VirtualKeyboardSynthesizer::~VirtualKeyboardSynthesizer() {
  for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
    release_keycodes(held->keycodes);
  }
}

MaybeError VirtualKeyboardSynthesizer::press(const Key& key) {
  clock_.sleep_ms(kEventDelayMs);
  auto chord = resolve(key);
  if (!chord) return chord.error();
  const xkb_layout_index_t layout_before = keyboard_->current_layout();
  const bool switch_layout = chord->layout && *chord->layout != layout_before;
  if (switch_layout && !keyboard_->lock_layout(*chord->layout)) return kPressFailed;
  std::vector<xkb_keycode_t> pressed;
  MaybeError error;
  for (xkb_keycode_t keycode : chord->keycodes) {
    if (!keyboard_->send_key(keycode, true)) {
      error = kPressFailed;
      break;
    }
    pressed.push_back(keycode);
  }
  // The key was typed in its layout; the user's own layout comes back at once.
  if (switch_layout) keyboard_->lock_layout(layout_before);
  if (error) {
    release_keycodes(pressed);
    return error;
  }
  held_.push_back(HeldKey{key, std::move(pressed)});
  return std::nullopt;
}

MaybeError VirtualKeyboardSynthesizer::release(const Key& key) {
  clock_.sleep_ms(kEventDelayMs);
  auto held = std::find_if(held_.rbegin(), held_.rend(),
                           [&key](const HeldKey& candidate) { return candidate.key == key; });
  std::vector<xkb_keycode_t> keycodes;
  if (held != held_.rend()) {
    keycodes = held->keycodes;
  } else {
    // Not pressed by us: release the key itself, without the level modifiers.
    auto chord = resolve(key);
    if (!chord) return chord.error();
    keycodes = std::holds_alternative<CharacterKey>(key)
                   ? std::vector<xkb_keycode_t>{chord->keycodes.back()}
                   : chord->keycodes;
  }
  for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode) {
    if (!keyboard_->send_key(*keycode, false)) return kReleaseFailed;
  }
  if (held != held_.rend()) held_.erase(std::next(held).base());
  return std::nullopt;
}

MaybeError VirtualKeyboardSynthesizer::click(const Key& key) {
  if (auto error = press(key)) return error;
  return release(key);
}

Result<VirtualKeyboardSynthesizer::Chord> VirtualKeyboardSynthesizer::resolve(const Key& key) {
  if (const auto* character = std::get_if<CharacterKey>(&key)) {
    return chord_for_character(character->character);
  }
  const NamedKey named = std::get<NamedKey>(key);
  if (named == NamedKey::ShortcutModifier) return shortcut_modifier_chord();
  auto keycode = keycode_for_named(named);
  if (!keycode) return fail(keycode.error());
  return Chord{{*keycode}, std::nullopt};
}

Result<xkb_keycode_t> VirtualKeyboardSynthesizer::keycode_for_named(NamedKey key) {
  const auto* entry = std::find_if(std::begin(kNamedKeySyms), std::end(kNamedKeySyms),
                                   [key](const NamedKeySym& e) { return e.key == key; });
  if (entry == std::end(kNamedKeySyms)) return fail(kPressFailed);
  const auto& keymap = keyboard_->keymap();
  if (auto stroke = keymap.find_keysym(entry->keysym, keyboard_->current_layout())) {
    return stroke->keycode;
  }
  if (entry->modifier != nullptr) {
    if (auto keycode = keymap.key_for_modifier(keymap.modifier_mask(entry->modifier))) {
      return *keycode;
    }
  }
  char name[64] = "?";
  xkb_keysym_get_name(entry->keysym, name, sizeof name);
  return fail(not_in_layout(std::string("the key ") + name));
}

Result<VirtualKeyboardSynthesizer::Chord> VirtualKeyboardSynthesizer::chord_for_character(
    char32_t character) {
  const auto& keymap = keyboard_->keymap();
  auto stroke = keymap.find_character(character, keyboard_->current_layout());
  if (!stroke) {
    return fail(not_in_layout("the character " + common::wayland::describe_character(character)));
  }
  Chord chord;
  chord.layout = stroke->layout;
  // Real modifier keys select the level, as a person would type it; one the host already
  // holds through us stays as it is.
  for (xkb_mod_mask_t needed = stroke->level_modifiers; needed != 0; needed &= needed - 1) {
    const xkb_mod_mask_t bit = needed & (~needed + 1);
    auto modifier_key = keymap.key_for_modifier(bit);
    if (!modifier_key) {
      return fail(not_in_layout("a key for the shift level of the character " +
                                common::wayland::describe_character(character)));
    }
    if (!is_held(*modifier_key)) chord.keycodes.push_back(*modifier_key);
  }
  chord.keycodes.push_back(stroke->keycode);
  return chord;
}

Result<VirtualKeyboardSynthesizer::Chord> VirtualKeyboardSynthesizer::shortcut_modifier_chord() {
  auto control = keycode_for_named(NamedKey::Control);
  if (!control) return fail(control.error());
  Chord chord{{*control}, std::nullopt};
  // Terminal emulators paste with Control+Shift+V: Control+V would reach the running program.
  const auto app_id = common::wayland::activated_app_id();
  if (app_id && common::linux_desktop::is_terminal_window_class(*app_id, *app_id)) {
    auto shift = keycode_for_named(NamedKey::Shift);
    if (!shift) return fail(shift.error());
    chord.keycodes.push_back(*shift);
  }
  return chord;
}

bool VirtualKeyboardSynthesizer::is_held(xkb_keycode_t keycode) const {
  return std::any_of(held_.begin(), held_.end(), [keycode](const HeldKey& held) {
    return std::find(held.keycodes.begin(), held.keycodes.end(), keycode) != held.keycodes.end();
  });
}

void VirtualKeyboardSynthesizer::release_keycodes(const std::vector<xkb_keycode_t>& keycodes) {
  for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode) {
    keyboard_->send_key(*keycode, false);
  }
}

}  // namespace inkpress::wayland
