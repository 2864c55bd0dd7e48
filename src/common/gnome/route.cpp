#include "common/gnome/route.h"

#include "common/gnome/remote_desktop.h"
#include "common/wayland/connection.h"

namespace common::gnome {
namespace {

linux_desktop::WaylandRoute decide() {
  using linux_desktop::WaylandRoute;
  auto connection = wayland::Connection::open();
  if (!connection) return WaylandRoute::CompositorProtocols;
  const bool has_protocols = (*connection)->has_global(wayland::kVirtualKeyboardManager) ||
                             (*connection)->has_global(wayland::kExtDataControlManager) ||
                             (*connection)->has_global(wayland::kWlrDataControlManager);
  if (has_protocols) return WaylandRoute::CompositorProtocols;
  return remote_desktop_available(deadline_in(std::chrono::seconds(1)))
             ? WaylandRoute::GnomeRemoteDesktop
             : WaylandRoute::CompositorProtocols;
}

}  // namespace

linux_desktop::WaylandRoute choose_wayland_route() {
  static const linux_desktop::WaylandRoute route = decide();
  return route;
}

}  // namespace common::gnome
