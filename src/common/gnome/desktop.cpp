#include "common/gnome/desktop.h"

#include "common/gnome/keyboard.h"
#include "common/gnome/remote_desktop.h"
#include "common/linux/accessibility_bus.h"

namespace common::gnome {

Result<std::shared_ptr<wayland::KeyDevice>> RemoteDesktop::make_key_device(std::string_view) {
  auto keyboard = SessionKeyboard::create();
  if (!keyboard) return fail(keyboard.error());
  return std::shared_ptr<wayland::KeyDevice>(std::move(keyboard).value());
}

std::optional<std::string> RemoteDesktop::frontmost_application() {
  return linux_desktop::active_application_name();
}

// mutter refuses a program it does not let in when the session is made.
std::optional<MaybeError> RemoteDesktop::keys_unavailable_without_device() {
  auto session = RemoteDesktopSession::open(RemoteDesktopSession::Use::Unstarted);
  if (!session) return MaybeError{session.error()};
  return MaybeError{};
}

}  // namespace common::gnome
