#pragma once
// Whether a Wayland session's keys and clipboard go through mutter's remote desktop: when the
// compositor offers neither virtual keyboards nor data control to applications (the wlroots
// protocols) and org.gnome.Mutter.RemoteDesktop is on the session bus.

#include "common/linux/backend_choice.h"

namespace common::gnome {

// Decides once per process (later calls give the first answer); a compositor that does not
// answer keeps the protocols' route, and with it their errors.
linux_desktop::WaylandRoute choose_wayland_route();

}  // namespace common::gnome
