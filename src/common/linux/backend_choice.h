#pragma once
// Which display server a Linux process talks to. One build holds the X11 and the Wayland
// backends; a session whose WAYLAND_DISPLAY answers is a Wayland session even when DISPLAY is
// also set (Xwayland), because synthesized X input never reaches native Wayland windows.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct wl_display;

namespace common::linux_desktop {

enum class LinuxBackend { X11, Wayland };

// The bus name of mutter's remote-desktop interface (GNOME).
inline constexpr std::string_view kMutterRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";

// How keys reach the windows of a Wayland desktop, in the order tried: a virtual keyboard of our
// own (wlroots compositors); KWin's fake input, which KWin announces only to the programs a
// desktop file grants it; on a KWin that does not grant it, the RemoteDesktop portal; where the
// compositor offers neither virtual keyboards nor data control, mutter's remote-desktop
// sessions, which carry the clipboard too (GNOME). NoRoute: the desktop takes no keys from
// applications.
enum class WaylandRoute { VirtualKeyboard, KdeFakeInput, KdePortal, GnomeRemoteDesktop, NoRoute };

// The route that the compositor's announced interfaces (`globals`, their names) allow.
// `mutter_on_bus` tells whether kMutterRemoteDesktop has an owner on the session bus; it is
// asked only when the interfaces leave GNOME's route open.
WaylandRoute wayland_route(const std::vector<std::string>& globals,
                           const std::function<bool()>& mutter_on_bus);

struct BackendChoice {
  LinuxBackend backend = LinuxBackend::X11;
  // Why, for the first log line: "WAYLAND_DISPLAY=wayland-1 answers", ...
  std::string reason;
};

// Decides once per process (later calls give the first answer). Connecting to the compositor
// takes about a millisecond; the connection is kept for take_answering_display.
const BackendChoice& choose_linux_backend();

// The connection to the compositor that answered the choice, for the Wayland layer to use
// rather than connect again (a compositor may vet every new connection at length); nullptr
// once taken, and where no compositor answered.
wl_display* take_answering_display();

// Whether DISPLAY names an X server: on a Wayland desktop, Xwayland for its X windows.
bool has_x_display();

// "KDE fake input", ...: the route's name in logs; empty for NoRoute.
std::string describe(WaylandRoute route);

// "Wayland (KDE fake input; WAYLAND_DISPLAY=wayland-1 answers)": the log line's wording, with
// the route on Wayland.
std::string describe(const BackendChoice& choice, WaylandRoute route = WaylandRoute::NoRoute);

}  // namespace common::linux_desktop
