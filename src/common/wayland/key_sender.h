#pragma once
// Key events on a keyboard device of ours (key_device.h: a virtual keyboard, KWin's fake input,
// the RemoteDesktop portal, GNOME's remote desktop): where keys live in the user's keymap, what
// a device that cannot switch layouts may type where its desktop tells the active layout and
// where it does not, and one key event at a time, modifier keys included. The bookkeeping of
// held keys is SenderKeyboard's.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/keyboard/sender_keyboard.h"
#include "common/wayland/key_device.h"

namespace common::wayland {

// The frontmost application's class (a Wayland app_id, or what the desktop names it by), to
// tell terminals; nothing when it cannot be known.
using FrontmostApplication = std::function<std::optional<std::string>()>;

class VirtualKeySender final : public KeySender {
 public:
  // Types on `keyboard`, which may serve several senders one after another: making a keyboard
  // device takes several round trips to the desktop, too slow to repeat for every request.
  // `frontmost` names the application the paste shortcut goes to (by default the activated
  // toplevel of the compositor's list).
  explicit VirtualKeySender(std::shared_ptr<KeyDevice> keyboard,
                            FrontmostApplication frontmost = {});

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
  FrontmostApplication frontmost_;
  // The device's last answer to current_layout(), which is asked right before every lookup.
  Result<xkb_layout_index_t> told_layout_ = fail(kLayoutNotTold);
};

}  // namespace common::wayland
