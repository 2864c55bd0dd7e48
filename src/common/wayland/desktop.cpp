#include "common/wayland/desktop.h"

#include "common/wayland/connection.h"
#include "common/wayland/toplevels.h"
#include "common/wayland/virtual_keyboard.h"

namespace common::wayland {

Result<std::shared_ptr<KeyDevice>> ProtocolsDesktop::make_key_device() {
  auto keyboard = VirtualKeyboard::create();
  if (!keyboard) return fail(keyboard.error());
  return std::shared_ptr<KeyDevice>(std::move(keyboard).value());
}

std::optional<std::string> ProtocolsDesktop::frontmost_application() {
  return activated_app_id();
}

MaybeError ProtocolsDesktop::keys_unavailable() {
  auto connection = Connection::open();
  if (!connection) return connection.error();
  if (!(*connection)->has_global(kVirtualKeyboardManager)) {
    return std::string(kNoVirtualKeyboardError);
  }
  return std::nullopt;
}

}  // namespace common::wayland
