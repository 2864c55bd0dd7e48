#pragma once
// The keyboard synthesizer of the macOS backend without its system calls: which key codes it
// posts, with which modifier flags, which keys it counts as held and what it releases when
// destroyed. The system side (CoreGraphics events, the keyboard layout) sits behind
// KeyEventPoster, so this part builds and is tested on every platform.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inkpress/platform/platform.h"

namespace inkpress::mac {

// Modifier bits of a keyboard event: the common ones, numbered as CoreGraphics numbers them.
inline constexpr std::uint64_t kEventFlagShift = common::kFlagShift;
inline constexpr std::uint64_t kEventFlagControl = common::kFlagControl;
inline constexpr std::uint64_t kEventFlagOption = common::kFlagOption;
inline constexpr std::uint64_t kEventFlagCommand = common::kFlagCommand;
inline constexpr std::uint64_t kEventModifierFlags = common::kHeldModifierMask;

// The wait before every event posted.
inline constexpr std::uint64_t kPerEventDelayMs = common::kKeyEventDelayMs;

// The modifier flag that holding the key sets, or 0 for a key that is no modifier.
std::uint64_t modifier_flag_of(std::uint16_t key_code);

// A key of a keyboard layout, and whether it types the wanted character only with
// Shift.
struct LayoutKey {
  std::uint16_t code = 0;
  bool needs_shift = false;
};

// What a virtual key types in the layout, with or without Shift (UTF-16; empty for nothing).
using TypedByKey = std::function<std::u16string(std::uint16_t code, bool shift)>;

// Searches the key codes 0 to 127 for the key that types exactly `character`: the main keyboard
// first without and then with Shift, the numeric keypad last (applications often treat keypad
// keys apart, so "*" or "+" come from the main keyboard whenever it has them).
std::optional<LayoutKey> find_key_typing(char32_t character, const TypedByKey& typed_by);

// The keyboard layouts a character is looked up in.
enum class KeyboardLayout {
  Current,       // the one the user types with
  AsciiCapable,  // the one the system matches Command shortcuts against
};

inline constexpr std::uint16_t kAnsiVKeyCode = common::kMacKeyCodeV;

// The system side of the synthesizer.
class KeyEventPoster {
 public:
  virtual ~KeyEventPoster() = default;
  // The key that types the character in the given keyboard layout, or nothing.
  virtual std::optional<LayoutKey> key_for_character(char32_t character, KeyboardLayout layout) = 0;
  // Makes and posts one event whose modifier flags are exactly `modifier_flags`. False when the
  // event cannot be made (nothing is posted then).
  virtual bool post(std::uint16_t code, bool key_down, std::uint64_t modifier_flags) = 0;
};

class EventSynthesizer final : public KeyboardSynthesizer {
 public:
  EventSynthesizer(std::unique_ptr<KeyEventPoster> poster, Clock& clock);
  EventSynthesizer(const EventSynthesizer&) = delete;
  EventSynthesizer& operator=(const EventSynthesizer&) = delete;
  // Releases every key still held, most recently pressed first, each once.
  ~EventSynthesizer() override;

  MaybeError press(const Key& key) override;
  MaybeError release(const Key& key) override;
  MaybeError click(const Key& key) override;
  // The modifier keys this synthesizer holds (inkpress asks the system for no others).
  std::uint64_t held_modifiers() override { return held_modifier_flags(); }
  common::CopyShortcutResult send_copy_shortcut() override { return copy_with(NamedKey::Command); }

 private:
  // A character is looked up in the current layout. While Command is held the key is a
  // shortcut, which applications match against the ASCII-capable layout: a character the
  // current layout lacks (Cyrillic, Greek, Hebrew...) is then taken from that layout, and "v"
  // (the paste shortcut) at last from the V key's position.
  Result<LayoutKey> resolve(const Key& key);
  std::optional<LayoutKey> shortcut_key(char32_t character);
  // Every event carries the modifiers held at that moment, so the application sees a key chorded
  // with them; a character that needs Shift adds Shift to its own events.
  std::uint64_t held_modifier_flags() const;
  MaybeError post(const LayoutKey& key, bool key_down);

  std::unique_ptr<KeyEventPoster> poster_;
  Clock& clock_;
  // In the order pressed; a key pressed twice appears twice.
  std::vector<std::uint16_t> held_;
};

}  // namespace inkpress::mac
