#pragma once
// Keys as Windows types them: virtual-key codes (the published values of winuser.h), which of
// them are extended keys, and how a character's key found by VkKeyScanExW is typed. No Win32
// here, so the tables are tested on every system; the key sender checks them against
// winuser.h where it is built.

#include <cstdint>
#include <optional>
#include <vector>

#include "common/keyboard/keys.h"
#include "common/keyboard/sender_keyboard.h"

namespace common::windows {

inline constexpr std::uint16_t kVkBack = 0x08;
inline constexpr std::uint16_t kVkTab = 0x09;
inline constexpr std::uint16_t kVkReturn = 0x0D;
inline constexpr std::uint16_t kVkEscape = 0x1B;
inline constexpr std::uint16_t kVkSpace = 0x20;
inline constexpr std::uint16_t kVkPrior = 0x21;  // Page Up
inline constexpr std::uint16_t kVkNext = 0x22;   // Page Down
inline constexpr std::uint16_t kVkEnd = 0x23;
inline constexpr std::uint16_t kVkHome = 0x24;
inline constexpr std::uint16_t kVkLeft = 0x25;
inline constexpr std::uint16_t kVkUp = 0x26;
inline constexpr std::uint16_t kVkRight = 0x27;
inline constexpr std::uint16_t kVkDown = 0x28;
inline constexpr std::uint16_t kVkInsert = 0x2D;
inline constexpr std::uint16_t kVkDelete = 0x2E;
inline constexpr std::uint16_t kVkC = 0x43;
inline constexpr std::uint16_t kVkLWin = 0x5B;
inline constexpr std::uint16_t kVkF1 = 0x70;
inline constexpr std::uint16_t kVkLShift = 0xA0;
inline constexpr std::uint16_t kVkLControl = 0xA2;
inline constexpr std::uint16_t kVkLMenu = 0xA4;  // left Alt

// One key event's key: its virtual-key code and whether it is sent as an extended key (the
// navigation block and the Windows key: without the flag, Delete arrives as the keypad's
// decimal point when Num Lock is off).
struct VirtualKey {
  std::uint16_t vk = 0;
  bool extended = false;
  bool operator==(const VirtualKey&) const = default;
};

// A VirtualKey carried in the keyboard's key code.
Keycode to_keycode(VirtualKey key);
VirtualKey from_keycode(Keycode keycode);

// The key of a named key (Command is the left Windows key, Option the left Alt key, the
// modifiers the left ones). ShortcutModifier is the key sender's to choose and is not here.
std::optional<VirtualKey> virtual_key_for(NamedKey key);

// The keys that type a character, modifiers first, from VkKeyScanExW's answer `scan` (low byte
// the key, high byte the shift state: 1 Shift, 2 Control, 4 Alt; Control+Alt is AltGr).
// Modifiers in `held` (kFlag* bits) are held by the user already and not pressed again.
// Nothing when no key of the layout types it (-1) or it needs a state we cannot press.
std::optional<std::vector<VirtualKey>> keys_for_character_scan(std::int16_t scan,
                                                               std::uint64_t held);

}  // namespace common::windows
