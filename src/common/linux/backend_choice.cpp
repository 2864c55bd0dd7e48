#include "common/linux/backend_choice.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace common::linux_desktop {
namespace {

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
    wl_display_disconnect(display);
    std::string reason = name + " answers";
    if (x_display != nullptr && *x_display != '\0') {
      reason += " (" + x_part + " is Xwayland, whose synthesized input reaches no native window)";
    }
    return {LinuxBackend::Wayland, reason};
  }
  return {LinuxBackend::X11, name + " does not answer (" + std::strerror(errno) + "); " + x_part};
}

}  // namespace

const BackendChoice& choose_linux_backend() {
  static const BackendChoice choice = decide();
  return choice;
}

bool has_x_display() {
  const char* x_display = std::getenv("DISPLAY");
  return x_display != nullptr && *x_display != '\0';
}

std::string describe(const BackendChoice& choice, WaylandRoute route) {
  if (choice.backend == LinuxBackend::X11) return "X11 (" + choice.reason + ")";
  const char* named = route == WaylandRoute::GnomeRemoteDesktop ? "GNOME remote desktop; " : "";
  return std::string("Wayland (") + named + choice.reason + ")";
}

}  // namespace common::linux_desktop
