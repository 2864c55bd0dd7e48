#include "inkpress/platform/macos/event_synthesizer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "inkpress/keys.h"

namespace inkpress::mac {
namespace {

constexpr const char* kPressFailed =
    "simulating input failed: (failed creating event to press the key)";
constexpr const char* kReleaseFailed =
    "simulating input failed: (failed creating event to release the key)";

std::u16string utf16_of(char32_t character) {
  if (character < 0x10000) return std::u16string(1, static_cast<char16_t>(character));
  const char32_t offset = character - 0x10000;
  return {static_cast<char16_t>(0xD800 + (offset >> 10)),
          static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

// The numeric keypad's keys (kVK_ANSI_Keypad*).
bool is_keypad_key(std::uint16_t code) {
  // Decimal point, *, +, clear, /, enter, -, =.
  constexpr std::uint16_t kOperators[] = {0x41, 0x43, 0x45, 0x47, 0x4B, 0x4C, 0x4E, 0x51};
  const bool digit = (code >= 0x52 && code <= 0x59) || code == 0x5B || code == 0x5C;  // 0-7, 8, 9
  return digit ||
         std::find(std::begin(kOperators), std::end(kOperators), code) != std::end(kOperators);
}

std::string describe_character(char32_t character) {
  char code_point[16];
  std::snprintf(code_point, sizeof code_point, "U+%04X", static_cast<unsigned>(character));
  return code_point;
}

}  // namespace

std::uint64_t modifier_flag_of(std::uint16_t key_code) {
  constexpr std::pair<NamedKey, std::uint64_t> kModifiers[] = {
      {NamedKey::Shift, kEventFlagShift},
      {NamedKey::Control, kEventFlagControl},
      {NamedKey::Option, kEventFlagOption},
      {NamedKey::Command, kEventFlagCommand},
  };
  for (const auto& [key, flag] : kModifiers) {
    if (mac_virtual_key_code(key) == key_code) return flag;
  }
  return 0;
}

std::optional<LayoutKey> find_key_typing(char32_t character, const TypedByKey& typed_by) {
  const std::u16string wanted = utf16_of(character);
  for (bool keypad : {false, true}) {
    for (bool shift : {false, true}) {
      for (std::uint16_t code = 0; code < 128; ++code) {
        if (is_keypad_key(code) == keypad && typed_by(code, shift) == wanted) {
          return LayoutKey{code, shift};
        }
      }
    }
  }
  return std::nullopt;
}

EventSynthesizer::EventSynthesizer(std::unique_ptr<KeyEventPoster> poster, Clock& clock)
    : poster_(std::move(poster)), clock_(clock) {}

EventSynthesizer::~EventSynthesizer() {
  while (!held_.empty()) {
    const std::uint16_t code = held_.back();
    held_.erase(std::remove(held_.begin(), held_.end(), code), held_.end());
    post(LayoutKey{code, false}, false);  // nothing more can be done about a failure here
  }
}

// A key whose event could not be made was never pressed, so it is not counted as held.
MaybeError EventSynthesizer::press(const Key& key) {
  auto resolved = resolve(key);
  if (!resolved) return resolved.error();
  held_.push_back(resolved->code);
  auto error = post(*resolved, true);
  if (error) held_.pop_back();
  return error;
}

// A key whose release could not be posted still counts as held, so destruction tries again.
MaybeError EventSynthesizer::release(const Key& key) {
  auto resolved = resolve(key);
  if (!resolved) return resolved.error();
  auto held = std::find(held_.begin(), held_.end(), resolved->code);
  const bool was_held = held != held_.end();
  if (was_held) held_.erase(held);
  auto error = post(*resolved, false);
  if (error && was_held) held_.push_back(resolved->code);
  return error;
}

MaybeError EventSynthesizer::click(const Key& key) {
  if (auto error = press(key)) return error;
  return release(key);
}

Result<LayoutKey> EventSynthesizer::resolve(const Key& key) {
  if (const auto* named = std::get_if<NamedKey>(&key)) {
    return LayoutKey{mac_virtual_key_code(*named), false};
  }
  const char32_t character = std::get_if<CharacterKey>(&key)->character;
  if (auto found = poster_->key_for_character(character, KeyboardLayout::Current)) return *found;
  if (held_modifier_flags() & kEventFlagCommand) {
    if (auto found = shortcut_key(character)) return *found;
  }
  return fail("simulating input failed: (no key of the current keyboard layout types " +
              describe_character(character) + ")");
}

std::optional<LayoutKey> EventSynthesizer::shortcut_key(char32_t character) {
  if (auto found = poster_->key_for_character(character, KeyboardLayout::AsciiCapable)) {
    return found;
  }
  if (character == U'v') return LayoutKey{kAnsiVKeyCode, false};
  return std::nullopt;
}

std::uint64_t EventSynthesizer::held_modifier_flags() const {
  std::uint64_t flags = 0;
  for (std::uint16_t code : held_) flags |= modifier_flag_of(code);
  return flags;
}

MaybeError EventSynthesizer::post(const LayoutKey& key, bool key_down) {
  clock_.sleep_ms(kPerEventDelayMs);
  const std::uint64_t flags = held_modifier_flags() | (key.needs_shift ? kEventFlagShift : 0);
  if (!poster_->post(key.code, key_down, flags)) {
    return std::string(key_down ? kPressFailed : kReleaseFailed);
  }
  return std::nullopt;
}

}  // namespace inkpress::mac
