#pragma once
// The two display servers' backends of one Linux build; make_platform picks one at run time.

#include <memory>

#include "common/linux/backend_choice.h"
#include "quillpick/platform/platform.h"

namespace quillpick {

std::unique_ptr<Platform> make_x11_platform();
// `xwayland`: the X11 backend on Xwayland's DISPLAY, for the X windows of the Wayland desktop;
// nullptr when DISPLAY is not set. `route`: how keys and the clipboard reach the desktop.
std::unique_ptr<Platform> make_wayland_platform(std::unique_ptr<Platform> xwayland,
                                                common::linux_desktop::WaylandRoute route);

}  // namespace quillpick
