#include "common/wayland/key_sender.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <iterator>

#include "common/linux/app_classes.h"
#include "common/utf8.h"
#include "common/wayland/toplevels.h"

namespace common::wayland {
namespace {

constexpr const char* kPressFailed =
    "simulating input failed: (failed creating event to press the key)";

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

bool is_held(Keycode keycode, const std::vector<HeldKey>& held) {
  return std::any_of(held.begin(), held.end(), [keycode](const HeldKey& key) {
    return std::find(key.keycodes.begin(), key.keycodes.end(), keycode) != key.keycodes.end();
  });
}

// Control, Alt or Super held: the character completes a shortcut.
bool holds_shortcut_modifier(const std::vector<HeldKey>& held) {
  return std::any_of(held.begin(), held.end(), [](const HeldKey& key) {
    const auto* named = std::get_if<NamedKey>(&key.key);
    return named != nullptr && (*named == NamedKey::Control || *named == NamedKey::Command ||
                                *named == NamedKey::Option || *named == NamedKey::ShortcutModifier);
  });
}

}  // namespace

VirtualKeySender::VirtualKeySender(std::shared_ptr<KeyDevice> keyboard,
                                   FrontmostApplication frontmost)
    : keyboard_(std::move(keyboard)),
      frontmost_(frontmost ? std::move(frontmost) : FrontmostApplication(activated_app_id)) {}

std::uint32_t VirtualKeySender::current_layout() {
  told_layout_ = keyboard_->current_layout();
  // Where it is unknown, keys are looked up in the first layout first.
  return told_layout_ ? *told_layout_ : 0;
}

Result<KeyChord> VirtualKeySender::chord_for(const Key& key, std::uint32_t layout,
                                             const std::vector<HeldKey>& held) {
  if (const auto* character = std::get_if<CharacterKey>(&key)) {
    return chord_for_character(character->character, layout, held);
  }
  const NamedKey named = std::get<NamedKey>(key);
  if (named == NamedKey::ShortcutModifier) return shortcut_modifier_chord(layout);
  auto keycode = keycode_for_named(named, layout);
  if (!keycode) return fail(keycode.error());
  return KeyChord{{*keycode}, std::nullopt};
}

bool VirtualKeySender::lock_layout(std::uint32_t layout) {
  return keyboard_->lock_layout(layout);
}

bool VirtualKeySender::send_key(Keycode keycode, bool down) {
  return keyboard_->send_key(keycode, down);
}

void VirtualKeySender::wait_until_handled() {
  keyboard_->sync();
}

Result<Keycode> VirtualKeySender::keycode_for_named(NamedKey key, std::uint32_t layout) {
  const auto* entry = std::find_if(std::begin(kNamedKeySyms), std::end(kNamedKeySyms),
                                   [key](const NamedKeySym& e) { return e.key == key; });
  if (entry == std::end(kNamedKeySyms)) return fail(kPressFailed);
  const auto& keymap = keyboard_->keymap();
  if (auto stroke = keymap.find_keysym(entry->keysym, layout)) return stroke->keycode;
  if (entry->modifier != nullptr) {
    if (auto keycode = keymap.key_for_modifier(keymap.modifier_mask(entry->modifier))) {
      return *keycode;
    }
  }
  char name[64] = "?";
  xkb_keysym_get_name(entry->keysym, name, sizeof name);
  return fail(not_in_layout(std::string("the key ") + name));
}

// Real modifier keys select the level, as a person would type it; one the host already holds
// through us stays as it is.
Result<KeyChord> VirtualKeySender::chord_for_character(char32_t character, std::uint32_t layout,
                                                       const std::vector<HeldKey>& held) {
  const auto& keymap = keyboard_->keymap();
  const std::string name = "the character " + common::utf8::describe_character(character);
  auto stroke = keymap.find_character(character, layout);
  if (!stroke) return fail(not_in_layout(name));
  KeyChord chord;
  chord.layout = stroke->layout;
  if (!keyboard_->switches_layouts()) {
    // The desktop types the key in whichever of its layouts is active. A shortcut is the same
    // key in every layout (Control+V on a Cyrillic layout is the V key, and toolkits match it
    // so); a character alone is not, and the wrong one must never be typed: it must be in the
    // active layout, and that layout must be known.
    if (!holds_shortcut_modifier(held)) {
      if (!told_layout_ || *told_layout_ != layout) {
        return fail("simulating input failed: (" + name + " cannot be typed: " +
                    (told_layout_ ? std::string(kLayoutNotTold) : told_layout_.error()) + ")");
      }
      if (stroke->layout != layout) return fail(not_in_layout(name));
    }
    chord.layout = std::nullopt;
  }
  for (xkb_mod_mask_t needed = stroke->level_modifiers; needed != 0; needed &= needed - 1) {
    const xkb_mod_mask_t bit = needed & (~needed + 1);
    auto modifier_key = keymap.key_for_modifier(bit);
    if (!modifier_key) {
      return fail(not_in_layout("a key for the shift level of the character " +
                                common::utf8::describe_character(character)));
    }
    if (!is_held(*modifier_key, held)) chord.keycodes.push_back(*modifier_key);
  }
  chord.keycodes.push_back(stroke->keycode);
  return chord;
}

Result<KeyChord> VirtualKeySender::shortcut_modifier_chord(std::uint32_t layout) {
  auto control = keycode_for_named(NamedKey::Control, layout);
  if (!control) return fail(control.error());
  KeyChord chord{{*control}, std::nullopt};
  // Terminal emulators paste with Control+Shift+V: Control+V would reach the running program.
  const auto app_id = frontmost_();
  if (app_id && linux_desktop::is_terminal_window_class(*app_id, *app_id)) {
    auto shift = keycode_for_named(NamedKey::Shift, layout);
    if (!shift) return fail(shift.error());
    chord.keycodes.push_back(*shift);
  }
  return chord;
}

}  // namespace common::wayland
