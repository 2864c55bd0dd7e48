#pragma once
// What a Wayland backend needs of a desktop: its clipboard object, a keyboard device, the
// frontmost application, and whether keys can be sent at all. Both programs' Wayland backends
// are written over such a description; this one is for the desktops whose compositor serves
// the clipboard through data control and keys through a device of its own choosing (wlroots
// compositors, KWin); common/gnome/desktop.h is GNOME's.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/wayland/clipboard.h"
#include "common/wayland/key_device.h"

namespace common::wayland {

struct ProtocolsDesktop {
  using Clipboard = wayland::Clipboard;
  // The keyboard device of the route (route.h): a virtual keyboard, KWin's fake input (to which
  // the program introduces itself as `application`), the RemoteDesktop portal. The error names
  // what the desktop lacks or refused.
  static Result<std::shared_ptr<KeyDevice>> make_key_device(std::string_view application);
  // The app_id of the activated window of the compositor's list; where the compositor lists no
  // windows to us (KWin without the desktop file), the application whose frame is ACTIVE on the
  // accessibility bus.
  static std::optional<std::string> frontmost_application();
  // The process of the activated window, where the compositor names it (KWin).
  static std::optional<int> frontmost_process();
  // Whether keys can be sent, as far as the compositor's announcement tells without a keyboard
  // device of ours on the seat: nothing inside when they can, else why not. Nothing at all
  // where only making the device tells (the portal answers when asked for a session).
  static std::optional<MaybeError> keys_unavailable_without_device();
};

}  // namespace common::wayland
