#include "quillpick/platform/x11/x11_keyboard.h"

#include <X11/keysym.h>

#include <algorithm>

#include "common/x11/xtest.h"

namespace quillpick::x11 {
namespace {

class XTestEventSource final : public KeyEventSource {};

class XTestKeyEvent final : public KeyEvent {
 public:
  XTestKeyEvent(KeyCode keycode, bool key_down) : keycode(keycode), key_down(key_down) {}
  KeyCode keycode;
  bool key_down;
  std::uint64_t flags = 0;
};

struct FlagModifier {
  std::uint64_t flag;
  unsigned int mask;
};
constexpr FlagModifier kFlagModifiers[] = {
    {kFlagShift, ShiftMask},
    {kFlagControl, ControlMask},
    {kFlagOption, Mod1Mask},
    {kFlagCommand, Mod4Mask},
};

}  // namespace

std::uint64_t X11Keyboard::modifier_flags() {
  Display* display = display_.get();
  if (display == nullptr) return 0;
  const unsigned int held = common::x11::held_modifier_mask(display);
  std::uint64_t flags = 0;
  for (const auto& modifier : kFlagModifiers) {
    if ((held & modifier.mask) != 0) flags |= modifier.flag;
  }
  return flags;
}

const common::x11::KeyboardMap* X11Keyboard::keyboard_map() {
  if (!map_) {
    Display* display = display_.get();
    if (display == nullptr) return nullptr;
    map_ = common::x11::KeyboardMap::load(display);
  }
  return map_ ? &*map_ : nullptr;
}

std::optional<std::uint16_t> X11Keyboard::key_code_for_character(char32_t character) {
  const auto* map = keyboard_map();
  if (map == nullptr) return std::nullopt;
  auto stroke = map->find_character(character);
  if (!stroke) return std::nullopt;
  return stroke->keycode;
}

std::unique_ptr<KeyEventSource> X11Keyboard::create_event_source() {
  if (!display_.has_xtest()) return nullptr;
  return std::make_unique<XTestEventSource>();
}

std::unique_ptr<KeyEvent> X11Keyboard::create_key_event(KeyEventSource* source,
                                                        std::uint16_t key_code, bool key_down) {
  if (source == nullptr || display_.get() == nullptr) return nullptr;
  const auto* map = keyboard_map();
  if (map == nullptr) return nullptr;
  KeyCode keycode = key_code == kMacVirtualKeyC ? kEvdevKeyC : static_cast<KeyCode>(key_code);
  if (key_code > 255 || keycode < map->min_keycode() || keycode > map->max_keycode()) {
    return nullptr;
  }
  return std::make_unique<XTestKeyEvent>(keycode, key_down);
}

void X11Keyboard::set_flags(KeyEvent& event, std::uint64_t flags) {
  static_cast<XTestKeyEvent&>(event).flags = flags;
}

void X11Keyboard::post(KeyEvent& event) {
  auto& key = static_cast<XTestKeyEvent&>(event);
  Display* display = display_.get();
  if (display == nullptr) return;
  if (key.key_down) {
    std::vector<KeyCode> modifiers = modifier_keys_for(key.flags);
    for (KeyCode modifier : modifiers) common::x11::send_key_event(display, modifier, true);
    common::x11::send_key_event(display, key.keycode, true);
    pressed_.emplace_back(key.keycode, std::move(modifiers));
    return;
  }
  common::x11::send_key_event(display, key.keycode, false);
  auto pressed = std::find_if(pressed_.rbegin(), pressed_.rend(),
                              [&key](const auto& entry) { return entry.first == key.keycode; });
  if (pressed == pressed_.rend()) return;
  for (auto modifier = pressed->second.rbegin(); modifier != pressed->second.rend(); ++modifier) {
    common::x11::send_key_event(display, *modifier, false);
  }
  pressed_.erase(std::next(pressed).base());
}

std::vector<KeyCode> X11Keyboard::modifier_keys_for(std::uint64_t flags) {
  const auto* map = keyboard_map();
  if (map == nullptr) return {};
  auto key_of = [map](KeySym keysym, unsigned int mask) -> std::optional<KeyCode> {
    if (auto stroke = map->find_keysym(keysym)) return stroke->keycode;
    return map->key_for_modifier(mask);
  };
  // A modifier the user still holds is already in effect; pressing and releasing it again
  // would leave the server counting it as up while the key is still physically down.
  const unsigned int held =
      press_held_modifiers_ ? 0u : common::x11::held_modifier_mask(display_.get());
  std::vector<KeyCode> keys;
  auto add = [&keys, map, held](std::optional<KeyCode> key) {
    if (!key || (map->modifiers_of_key(*key) & held) != 0) return;
    if (std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
  };
  // Never a terminal emulator's: it gets no copy keystroke at all (see common/linux/app_classes.h).
  if ((flags & kFlagCommand) != 0) add(key_of(XK_Control_L, ControlMask));
  if ((flags & kFlagControl) != 0) add(key_of(XK_Control_L, ControlMask));
  if ((flags & kFlagShift) != 0) add(key_of(XK_Shift_L, ShiftMask));
  if ((flags & kFlagOption) != 0) add(key_of(XK_Alt_L, Mod1Mask));
  return keys;
}

}  // namespace quillpick::x11
