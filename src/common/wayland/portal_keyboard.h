#pragma once
// Keys through the RemoteDesktop portal (org.freedesktop.portal.RemoteDesktop): a session with
// the keyboard alone (CreateSession, SelectDevices with types=1, Start), then one
// NotifyKeyboardKeycode per key event, by evdev code. The desktop types them with the seat's
// keymap, its own modifier state and its active layout (on KWin, whose portal this is, told by
// kwin_layouts.h). The session lasts as long as our bus connection.

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

#include "common/linux/dbus.h"
#include "common/result.h"
#include "common/wayland/key_device.h"
#include "common/wayland/keymap.h"

namespace common::wayland {

class PortalKeyboard final : public DesktopLayoutDevice {
 public:
  // Starts a keyboard session; the error names the step the portal refused or failed.
  static Result<std::unique_ptr<PortalKeyboard>> create();
  // Releases the keys still down; the session ends with the connection.
  ~PortalKeyboard() override;
  PortalKeyboard(const PortalKeyboard&) = delete;
  PortalKeyboard& operator=(const PortalKeyboard&) = delete;

  bool send_key(xkb_keycode_t keycode, bool down) override;
  // Each key event is a call the portal has answered.
  bool sync() override { return session_open(); }
  // False once the bus connection is gone or the portal refused a key (the session ended), and
  // once KWin changed its list of layouts.
  bool alive() override;

 private:
  PortalKeyboard() = default;
  MaybeError start_session();
  bool session_open() const { return !refused_ && bus_->connected(); }

  std::unique_ptr<dbus::Connection> bus_;
  std::string session_;
  bool refused_ = false;
};

}  // namespace common::wayland
