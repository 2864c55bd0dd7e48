#include "quillpick/platform/wayland/wayland_keyboard.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>


namespace quillpick::wayland {
namespace {

constexpr double kEventDelaySeconds = 0.020;
constexpr std::uint16_t kMacVirtualKeyC = 8;
constexpr xkb_keycode_t kEvdevKeyC = 54;

class VirtualKeyEventSource final : public KeyEventSource {};

class VirtualKeyEvent final : public KeyEvent {
 public:
  VirtualKeyEvent(xkb_keycode_t keycode, bool key_down) : keycode(keycode), key_down(key_down) {}
  xkb_keycode_t keycode;
  bool key_down;
  std::uint64_t flags = 0;
};

}  // namespace

std::uint64_t WaylandKeyboard::modifier_flags() {
  return 0;
}

common::wayland::VirtualKeyboard* WaylandKeyboard::keyboard() {
  if (!keyboard_ && !keyboard_failed_) {
    auto created = common::wayland::VirtualKeyboard::create();
    if (created) keyboard_ = std::move(*created);
    keyboard_failed_ = !keyboard_;
  }
  return keyboard_.get();
}

std::optional<std::uint16_t> WaylandKeyboard::key_code_for_character(char32_t character) {
  auto* virtual_keyboard = keyboard();
  if (virtual_keyboard == nullptr) return std::nullopt;
  auto stroke =
      virtual_keyboard->keymap().find_character(character, virtual_keyboard->current_layout());
  if (!stroke) return std::nullopt;
  return static_cast<std::uint16_t>(stroke->keycode);
}

std::unique_ptr<KeyEventSource> WaylandKeyboard::create_event_source() {
  if (keyboard() == nullptr) return nullptr;
  return std::make_unique<VirtualKeyEventSource>();
}

std::unique_ptr<KeyEvent> WaylandKeyboard::create_key_event(KeyEventSource* source,
                                                            std::uint16_t key_code, bool key_down) {
  if (source == nullptr || keyboard() == nullptr) return nullptr;
  const xkb_keycode_t keycode = key_code == kMacVirtualKeyC ? kEvdevKeyC : key_code;
  xkb_keymap* keymap = keyboard_->keymap().keymap();
  if (keycode < xkb_keymap_min_keycode(keymap) || keycode > xkb_keymap_max_keycode(keymap)) {
    return nullptr;
  }
  return std::make_unique<VirtualKeyEvent>(keycode, key_down);
}

void WaylandKeyboard::set_flags(KeyEvent& event, std::uint64_t flags) {
  static_cast<VirtualKeyEvent&>(event).flags = flags;
}

void WaylandKeyboard::send(xkb_keycode_t keycode, bool down) {
  clock_.sleep_seconds(kEventDelaySeconds);
  keyboard_->send_key(keycode, down);
}

void WaylandKeyboard::post(KeyEvent& event) {
  auto& key = static_cast<VirtualKeyEvent&>(event);
  if (keyboard() == nullptr) return;
  if (key.key_down) {
    std::vector<xkb_keycode_t> modifiers = modifier_keys_for(key.flags);
    for (xkb_keycode_t modifier : modifiers) send(modifier, true);
    send(key.keycode, true);
    pressed_.emplace_back(key.keycode, std::move(modifiers));
    return;
  }
  send(key.keycode, false);
  auto pressed = std::find_if(pressed_.rbegin(), pressed_.rend(),
                              [&key](const auto& entry) { return entry.first == key.keycode; });
  if (pressed != pressed_.rend()) {
    for (auto modifier = pressed->second.rbegin(); modifier != pressed->second.rend(); ++modifier) {
      send(*modifier, false);
    }
    pressed_.erase(std::next(pressed).base());
  }
  // The copy must have reached the application before the clipboard is read.
  keyboard_->sync();
}

std::vector<xkb_keycode_t> WaylandKeyboard::modifier_keys_for(std::uint64_t flags) {
  const auto& keymap = keyboard_->keymap();
  auto key_of = [&](xkb_keysym_t keysym, const char* modifier) -> std::optional<xkb_keycode_t> {
    if (auto stroke = keymap.find_keysym(keysym, keyboard_->current_layout()))
      return stroke->keycode;
    return keymap.key_for_modifier(keymap.modifier_mask(modifier));
  };
  std::vector<xkb_keycode_t> keys;
  auto add = [&keys](std::optional<xkb_keycode_t> key) {
    if (key && std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
  };
  // The copy shortcut; terminals never receive it (Workspace::is_terminal).
  if ((flags & kFlagCommand) != 0) add(key_of(XKB_KEY_Control_L, XKB_MOD_NAME_CTRL));
  if ((flags & kFlagControl) != 0) add(key_of(XKB_KEY_Control_L, XKB_MOD_NAME_CTRL));
  if ((flags & kFlagShift) != 0) add(key_of(XKB_KEY_Shift_L, XKB_MOD_NAME_SHIFT));
  if ((flags & kFlagOption) != 0) add(key_of(XKB_KEY_Alt_L, XKB_MOD_NAME_ALT));
  return keys;
}

}  // namespace quillpick::wayland
