#pragma once
// The keys both programs name, and the key constants every backend shares.

#include <cstdint>
#include <variant>

namespace common {

// Keys that have a name of their own. ShortcutModifier is the modifier of the system's paste
// shortcut (Command on macOS; Control on Linux, or in a terminal emulator the modifier of its
// paste chord, with which "v" stands for the chord's key), pressed and released as one key.
enum class NamedKey {
  Return,
  Tab,
  Space,
  Backspace,
  ForwardDelete,
  Escape,
  Home,
  End,
  PageUp,
  PageDown,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Shift,
  Control,
  Option,
  Command,
  ShortcutModifier,
};

// A key that types one character; the keyboard finds it in the current keyboard layout.
struct CharacterKey {
  char32_t character;
  bool operator==(const CharacterKey&) const = default;
};

using Key = std::variant<NamedKey, CharacterKey>;

// Modifier bits, numbered as the macOS event system numbers its flags (CGEventFlags), so that
// backend passes them on as they are. Only these four count as modifiers held.
inline constexpr std::uint64_t kFlagShift = 0x20000;
inline constexpr std::uint64_t kFlagControl = 0x40000;
inline constexpr std::uint64_t kFlagOption = 0x80000;
inline constexpr std::uint64_t kFlagCommand = 0x100000;
inline constexpr std::uint64_t kHeldModifierMask =
    kFlagShift | kFlagControl | kFlagOption | kFlagCommand;

// The C key's position on an ANSI keyboard: macOS's virtual key code (kVK_ANSI_C), and the xkb
// keycode of the same key on Linux (evdev KEY_C, 46, plus xkb's offset of 8; X11 numbers its
// keys the same way). Used for the copy shortcut when the layout has no key typing "c".
inline constexpr std::uint16_t kMacKeyCodeC = 0x08;
inline constexpr std::uint32_t kXkbKeycodeC = 54;
// The V key's position on an ANSI keyboard (kVK_ANSI_V), whatever the layout types with it.
inline constexpr std::uint16_t kMacKeyCodeV = 0x09;

}  // namespace common
