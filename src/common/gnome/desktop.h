#pragma once
// GNOME on Wayland as the Wayland backends see it (the same description as
// common/wayland/desktop.h): the clipboard and the keyboard through mutter's remote-desktop
// sessions, the frontmost application from the accessibility bus (mutter names no window's
// class or process to ordinary clients).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/gnome/clipboard.h"
#include "common/result.h"
#include "common/wayland/key_device.h"

namespace common::gnome {

struct RemoteDesktop {
  using Clipboard = gnome::Clipboard;
  // A remote-desktop session's keyboard (mutter asks programs for no name).
  static Result<std::shared_ptr<wayland::KeyDevice>> make_key_device(std::string_view application);
  // The application whose frame is ACTIVE on the accessibility bus.
  static std::optional<std::string> frontmost_application();
  // mutter names no window's process.
  static std::optional<int> frontmost_process() { return std::nullopt; }
  // Nothing inside when mutter gives us a remote-desktop session; else why not. Told by a
  // session that is never started, so no keyboard appears on the seat.
  static std::optional<MaybeError> keys_unavailable_without_device();
};

}  // namespace common::gnome
