#pragma once
// What a Wayland backend needs of a desktop whose compositor offers the wlroots protocols to
// applications: its clipboard object, a keyboard device, the frontmost application, and whether
// keys can be sent at all. Both programs' Wayland backends are written over such a description;
// common/gnome/desktop.h is GNOME's.

#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "common/wayland/clipboard.h"
#include "common/wayland/key_device.h"

namespace common::wayland {

struct ProtocolsDesktop {
  using Clipboard = wayland::Clipboard;
  // A virtual keyboard on the seat.
  static Result<std::shared_ptr<KeyDevice>> make_key_device();
  // The app_id of the activated toplevel.
  static std::optional<std::string> frontmost_application();
  // Nothing when keys can be sent; else why not (kNoVirtualKeyboardError, no compositor).
  static MaybeError keys_unavailable();
};

}  // namespace common::wayland
