#include "common/linux/backend_choice.h"

#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace common::linux_desktop {
namespace {

std::atomic<wl_display*> answering_display{nullptr};

BackendChoice decide() {
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  const char* x_display = std::getenv("DISPLAY");
  const std::string x_part = x_display != nullptr && *x_display != '\0'
                                 ? std::string("DISPLAY=") + x_display
                                 : std::string("DISPLAY is not set");
  if (wayland_display == nullptr || *wayland_display == '\0') {
    return {LinuxBackend::X11, "WAYLAND_DISPLAY is not set; " + x_part};
  }
  const std::string name = std::string("WAYLAND_DISPLAY=") + wayland_display;
  if (wl_display* display = wl_display_connect(nullptr)) {
    answering_display = display;
    std::string reason = name + " answers";
    if (x_display != nullptr && *x_display != '\0') {
      reason += " (" + x_part + " is Xwayland, whose synthesized input reaches no native window)";
    }
    return {LinuxBackend::Wayland, reason};
  }
  return {LinuxBackend::X11, name + " does not answer (" + std::strerror(errno) + "); " + x_part};
}

bool announces(const std::vector<std::string>& globals, std::string_view interface) {
  return std::find(globals.begin(), globals.end(), interface) != globals.end();
}

}  // namespace

WaylandRoute wayland_route(const std::vector<std::string>& globals,
                           const std::function<bool()>& mutter_on_bus) {
  if (announces(globals, "zwp_virtual_keyboard_manager_v1")) return WaylandRoute::VirtualKeyboard;
  if (announces(globals, "org_kde_kwin_fake_input")) return WaylandRoute::KdeFakeInput;
  // Every KWin announces interfaces of its own to every client.
  const bool kwin = std::any_of(globals.begin(), globals.end(), [](const std::string& global) {
    return global.starts_with("org_kde_kwin_");
  });
  if (kwin) return WaylandRoute::KdePortal;
  // A compositor with data control serves the clipboard itself, whatever else is on the bus.
  const bool data_control = announces(globals, "ext_data_control_manager_v1") ||
                            announces(globals, "zwlr_data_control_manager_v1");
  if (!data_control && mutter_on_bus()) return WaylandRoute::GnomeRemoteDesktop;
  return WaylandRoute::NoRoute;
}

const BackendChoice& choose_linux_backend() {
  static const BackendChoice choice = decide();
  return choice;
}

wl_display* take_answering_display() {
  return answering_display.exchange(nullptr);
}

bool has_x_display() {
  const char* x_display = std::getenv("DISPLAY");
  return x_display != nullptr && *x_display != '\0';
}

std::string describe(WaylandRoute route) {
  switch (route) {
    case WaylandRoute::VirtualKeyboard:
      return "virtual keyboard";
    case WaylandRoute::KdeFakeInput:
      return "KDE fake input";
    case WaylandRoute::KdePortal:
      return "KDE, keys through the RemoteDesktop portal";
    case WaylandRoute::GnomeRemoteDesktop:
      return "GNOME remote desktop";
    case WaylandRoute::NoRoute:
      break;
  }
  return {};
}

std::string describe(const BackendChoice& choice, WaylandRoute route) {
  if (choice.backend == LinuxBackend::X11) return "X11 (" + choice.reason + ")";
  const std::string named = describe(route);
  return "Wayland (" + (named.empty() ? "" : named + "; ") + choice.reason + ")";
}

}  // namespace common::linux_desktop
