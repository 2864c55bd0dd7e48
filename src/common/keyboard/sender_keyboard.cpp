#include "common/keyboard/sender_keyboard.h"

#include <algorithm>
#include <iterator>

namespace common {
namespace {

constexpr const char* kPressFailed =
    "simulating input failed: (failed creating event to press the key)";
constexpr const char* kReleaseFailed =
    "simulating input failed: (failed creating event to release the key)";

}  // namespace

SenderKeyboard::SenderKeyboard(std::unique_ptr<KeySender> sender, Clock& clock)
    : sender_(std::move(sender)), clock_(clock) {}

SenderKeyboard::~SenderKeyboard() {
  for (auto held = held_.rbegin(); held != held_.rend(); ++held) release_keycodes(held->keycodes);
}

bool holds(const std::vector<HeldKey>& held, const Key& key) {
  return std::any_of(held.begin(), held.end(), [&](const HeldKey& one) { return one.key == key; });
}

std::string not_in_layout(const std::string& what) {
  return "simulating input failed: (" + what + " is not in the current keyboard layout)";
}

MaybeError SenderKeyboard::press(const Key& key) {
  clock_.sleep_ms(kKeyEventDelayMs);
  if (auto lost = sender_->connection_lost()) return lost;
  const std::uint32_t layout_before = sender_->current_layout();
  auto chord = sender_->chord_for(key, layout_before, held_);
  if (!chord) return chord.error();
  return press_chord(key, *chord, layout_before);
}

// A key that could not go down is not counted as held: what of it went down is released at once.
MaybeError SenderKeyboard::press_chord(const Key& key, const KeyChord& chord,
                                       std::uint32_t layout_before) {
  const bool switch_layout = chord.layout && *chord.layout != layout_before;
  if (switch_layout && !sender_->lock_layout(*chord.layout)) return std::string(kPressFailed);
  std::vector<Keycode> pressed;
  MaybeError error;
  for (Keycode keycode : chord.keycodes) {
    if (!sender_->send_key(keycode, true)) {
      error = kPressFailed;
      break;
    }
    pressed.push_back(keycode);
  }
  // The key event carries the layout it was typed in; the user's own layout comes back at once.
  if (switch_layout) sender_->lock_layout(layout_before);
  if (!error) error = sender_->connection_lost();
  if (error) {
    release_keycodes(pressed);
    return error;
  }
  held_.push_back(HeldKey{key, std::move(pressed)});
  return std::nullopt;
}

// A key whose release could not be sent still counts as held, so destruction tries again.
MaybeError SenderKeyboard::release(const Key& key) {
  clock_.sleep_ms(kKeyEventDelayMs);
  if (auto lost = sender_->connection_lost()) return lost;
  auto held = std::find_if(held_.rbegin(), held_.rend(),
                           [&key](const HeldKey& candidate) { return candidate.key == key; });
  std::vector<Keycode> keycodes;
  if (held != held_.rend()) {
    keycodes = held->keycodes;
  } else {
    // Not pressed by us: release the key itself, without the level modifiers.
    auto chord = sender_->chord_for(key, sender_->current_layout(), held_);
    if (!chord) return chord.error();
    keycodes = std::holds_alternative<CharacterKey>(key)
                   ? std::vector<Keycode>{chord->keycodes.back()}
                   : chord->keycodes;
  }
  for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode) {
    if (!sender_->send_key(*keycode, false)) return std::string(kReleaseFailed);
  }
  if (held != held_.rend()) held_.erase(std::next(held).base());
  return sender_->connection_lost();
}

CopyShortcutResult SenderKeyboard::send_copy_shortcut() {
  const Key control{NamedKey::Control};
  const Key c{CharacterKey{U'c'}};
  const bool press_control =
      press_held_modifiers_ || (sender_->held_modifiers() & kFlagControl) == 0;
  if (press_control && press(control)) return CopyShortcutResult::KeyDownFailed;
  if (press_copy_key()) {
    if (press_control) release(control);
    return CopyShortcutResult::KeyDownFailed;
  }
  bool released = !release(c);
  if (press_control) released = !release(control) && released;
  // The copy must have reached the application before anyone reads the clipboard.
  sender_->wait_until_handled();
  return released ? CopyShortcutResult::Sent : CopyShortcutResult::KeyUpFailed;
}

// The key that types "c" in the current layout: a fixed key position would send another shortcut
// on layouts such as Dvorak. Only a layout without "c" gets the C key's position.
MaybeError SenderKeyboard::press_copy_key() {
  clock_.sleep_ms(kKeyEventDelayMs);
  if (auto lost = sender_->connection_lost()) return lost;
  const Key c{CharacterKey{U'c'}};
  const std::uint32_t layout_before = sender_->current_layout();
  auto chord = sender_->chord_for(c, layout_before, held_);
  return press_chord(c, chord ? *chord : KeyChord{{sender_->c_key_position()}, std::nullopt},
                     layout_before);
}

void SenderKeyboard::release_keycodes(const std::vector<Keycode>& keycodes) {
  for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode) {
    sender_->send_key(*keycode, false);  // nothing more can be done about a failure here
  }
}

}  // namespace common
