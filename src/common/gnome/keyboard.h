#pragma once
// The keyboard of a GNOME remote-desktop session: key codes of the seat's keymap sent to mutter,
// which reads them in the desktop's current layout, as a physical keyboard's. mutter tracks
// the modifier state of the keys itself.

#include <memory>

#include "common/gnome/remote_desktop.h"
#include "common/result.h"
#include "common/wayland/key_device.h"

namespace common::gnome {

class SessionKeyboard final : public wayland::DesktopLayoutDevice {
 public:
  // Starts a session of its own. The keymap is the seat's (its wl_keyboard.keymap), else the
  // XKB_DEFAULT_* layout; kNoRemoteDesktopError without mutter's interface.
  static Result<std::unique_ptr<SessionKeyboard>> create();
  // Releases the keys still down; the session ends with it.
  ~SessionKeyboard() override;
  SessionKeyboard(const SessionKeyboard&) = delete;
  SessionKeyboard& operator=(const SessionKeyboard&) = delete;

  bool send_key(xkb_keycode_t keycode, bool down) override;
  // Each key call returns once mutter has taken the event.
  bool sync() override;
  bool alive() override;

 private:
  SessionKeyboard() = default;

  std::unique_ptr<RemoteDesktopSession> session_;
  bool failed_ = false;
};

}  // namespace common::gnome
