#pragma once
// How this process reaches the Wayland desktop: the route (linux_desktop::WaylandRoute) that the
// compositor's announced interfaces and the session bus allow, decided in one place for both
// programs.

#include "common/linux/backend_choice.h"

namespace common::wayland {

// Decides once per process (later calls give the first answer); NoRoute when the compositor does
// not answer, so that making a keyboard names the failure.
linux_desktop::WaylandRoute choose_wayland_route();

}  // namespace common::wayland
