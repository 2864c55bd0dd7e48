#include "common/windows/virtual_keys.h"

#include <array>

namespace common::windows {
namespace {

constexpr Keycode kExtendedBit = 0x100;

struct NamedVirtualKey {
  NamedKey key;
  VirtualKey virtual_key;
};

constexpr std::array<NamedVirtualKey, 30> kNamedKeys = {{
    {NamedKey::Return, {kVkReturn, false}},
    {NamedKey::Tab, {kVkTab, false}},
    {NamedKey::Space, {kVkSpace, false}},
    {NamedKey::Backspace, {kVkBack, false}},
    {NamedKey::ForwardDelete, {kVkDelete, true}},
    {NamedKey::Escape, {kVkEscape, false}},
    {NamedKey::Home, {kVkHome, true}},
    {NamedKey::End, {kVkEnd, true}},
    {NamedKey::PageUp, {kVkPrior, true}},
    {NamedKey::PageDown, {kVkNext, true}},
    {NamedKey::UpArrow, {kVkUp, true}},
    {NamedKey::DownArrow, {kVkDown, true}},
    {NamedKey::LeftArrow, {kVkLeft, true}},
    {NamedKey::RightArrow, {kVkRight, true}},
    {NamedKey::F1, {kVkF1, false}},
    {NamedKey::F2, {kVkF1 + 1, false}},
    {NamedKey::F3, {kVkF1 + 2, false}},
    {NamedKey::F4, {kVkF1 + 3, false}},
    {NamedKey::F5, {kVkF1 + 4, false}},
    {NamedKey::F6, {kVkF1 + 5, false}},
    {NamedKey::F7, {kVkF1 + 6, false}},
    {NamedKey::F8, {kVkF1 + 7, false}},
    {NamedKey::F9, {kVkF1 + 8, false}},
    {NamedKey::F10, {kVkF1 + 9, false}},
    {NamedKey::F11, {kVkF1 + 10, false}},
    {NamedKey::F12, {kVkF1 + 11, false}},
    {NamedKey::Shift, {kVkLShift, false}},
    {NamedKey::Control, {kVkLControl, false}},
    {NamedKey::Option, {kVkLMenu, false}},
    {NamedKey::Command, {kVkLWin, true}},
}};

struct ShiftState {
  int bit;
  std::uint64_t flag;
  std::uint16_t vk;
};
constexpr ShiftState kShiftStates[] = {
    {1, kFlagShift, kVkLShift},
    {2, kFlagControl, kVkLControl},
    {4, kFlagOption, kVkLMenu},
};

}  // namespace

Keycode to_keycode(VirtualKey key) {
  return Keycode{key.vk} | (key.extended ? kExtendedBit : 0);
}

VirtualKey from_keycode(Keycode keycode) {
  return VirtualKey{static_cast<std::uint16_t>(keycode & 0xFF), (keycode & kExtendedBit) != 0};
}

std::optional<VirtualKey> virtual_key_for(NamedKey key) {
  for (const auto& entry : kNamedKeys) {
    if (entry.key == key) return entry.virtual_key;
  }
  return std::nullopt;
}

std::optional<std::vector<VirtualKey>> keys_for_character_scan(std::int16_t scan,
                                                               std::uint64_t held) {
  const int vk = scan & 0xFF;
  const int state = (scan >> 8) & 0xFF;
  if (vk == 0xFF || state == 0xFF) return std::nullopt;
  if ((state & ~0x7) != 0) return std::nullopt;  // Hankaku and the reserved states
  std::vector<VirtualKey> keys;
  for (const auto& shift : kShiftStates) {
    if ((state & shift.bit) != 0 && (held & shift.flag) == 0) keys.push_back({shift.vk, false});
  }
  keys.push_back({static_cast<std::uint16_t>(vk), false});
  return keys;
}

}  // namespace common::windows
