#pragma once
// Which display server a Linux process talks to. One build holds the X11 and the Wayland
// backends; a session whose WAYLAND_DISPLAY answers is a Wayland session even when DISPLAY is
// also set (Xwayland), because synthesized X input never reaches native Wayland windows.

#include <string>

namespace common::linux_desktop {

enum class LinuxBackend { X11, Wayland };

struct BackendChoice {
  LinuxBackend backend = LinuxBackend::X11;
  // Why, for the first log line: "WAYLAND_DISPLAY=wayland-1 answers", ...
  std::string reason;
};

// Decides once per process (later calls give the first answer). Connecting to the compositor
// takes about a millisecond; nothing is kept open.
const BackendChoice& choose_linux_backend();

// Whether DISPLAY names an X server: on a Wayland desktop, Xwayland for its X windows.
bool has_x_display();

// How keys and the clipboard reach a Wayland desktop.
enum class WaylandRoute {
  // The compositor's own protocols (virtual keyboard, data control): wlroots desktops, and the
  // clear errors of a desktop that lacks them.
  CompositorProtocols,
  // mutter's remote-desktop sessions on the session bus: GNOME.
  GnomeRemoteDesktop,
};

// "Wayland (WAYLAND_DISPLAY=wayland-1 answers)": the log line's wording; a route other than
// the compositor's protocols is named first ("Wayland (GNOME remote desktop; ...)").
std::string describe(const BackendChoice& choice,
                     WaylandRoute route = WaylandRoute::CompositorProtocols);

}  // namespace common::linux_desktop
