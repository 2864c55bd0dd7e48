#pragma once
// Key events on a keyboard device of ours (a Wayland virtual keyboard, KWin's fake input, the
// RemoteDesktop portal): where keys live in the user's keymap, and one key event at a time,
// modifier keys included. The bookkeeping of held keys is SenderKeyboard's.

#include <memory>

#include "common/keyboard/sender_keyboard.h"
#include "common/wayland/key_device.h"

namespace common::wayland {

class VirtualKeySender final : public KeySender {
 public:
  // Types on `keyboard`, which may serve several senders one after another: making a keyboard
  // device takes several round trips to the compositor, too slow to repeat for every request.
  explicit VirtualKeySender(std::shared_ptr<KeyDevice> keyboard);

  std::uint32_t current_layout() override;
  Result<KeyChord> chord_for(const Key& key, std::uint32_t layout,
                             const std::vector<HeldKey>& held) override;
  bool lock_layout(std::uint32_t layout) override;
  bool send_key(Keycode keycode, bool down) override;
  void wait_until_handled() override;
  // Wayland tells no client which keys the user holds: no modifier counts as held.

 private:
  Result<Keycode> keycode_for_named(NamedKey key, std::uint32_t layout);
  Result<KeyChord> chord_for_character(char32_t character, std::uint32_t layout,
                                       const std::vector<HeldKey>& held);
  Result<KeyChord> shortcut_modifier_chord(std::uint32_t layout);

  std::shared_ptr<KeyDevice> keyboard_;
};

}  // namespace common::wayland
