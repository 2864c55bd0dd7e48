#pragma once
// Key events through SendInput: virtual keys from the layout of the foreground window's thread,
// one event at a time. The bookkeeping of held keys is SenderKeyboard's.
//
// The paste shortcut's modifier is Control, or Shift in a terminal (common/windows/
// applications.h), whose "v" then becomes Insert: Shift+Insert pastes in every console and
// terminal, where Control+V may not.

#include <memory>

#include "common/keyboard/sender_keyboard.h"

namespace common::windows {

class SendInputKeySender final : public KeySender {
 public:
  static std::unique_ptr<KeySender> create();

  std::uint32_t current_layout() override;
  Result<KeyChord> chord_for(const Key& key, std::uint32_t layout,
                             const std::vector<HeldKey>& held) override;
  // Windows has no way to switch another program's layout for one key: every key is typed in
  // the foreground window's own layout.
  bool lock_layout(std::uint32_t) override { return false; }
  bool send_key(Keycode keycode, bool down) override;
  std::uint64_t held_modifiers() override;
  // VK_C: in layouts without "c" (Cyrillic, Greek) it is the key at C's position.
  Keycode c_key_position() override;

 private:
  SendInputKeySender() = default;
  Result<KeyChord> shortcut_modifier_chord();

  // Set while the shortcut modifier was pressed for a terminal.
  bool terminal_paste_ = false;
  std::uint32_t layout_ = 0;
};

}  // namespace common::windows
