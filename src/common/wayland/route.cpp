#include "common/wayland/route.h"

#include <string>
#include <vector>

#include "common/linux/dbus.h"
#include "common/wayland/connection.h"

namespace common::wayland {
namespace {

using linux_desktop::WaylandRoute;

WaylandRoute decide() {
  auto connection = SharedConnection::lease();
  if (!connection) return WaylandRoute::NoRoute;
  std::vector<std::string> names;
  for (const Global& global : (*connection)->globals()) names.push_back(global.interface);
  return linux_desktop::wayland_route(names, [] {
    return dbus::session_name_has_owner(linux_desktop::kMutterRemoteDesktop,
                                        dbus::deadline_in(std::chrono::seconds(1)));
  });
}

}  // namespace

WaylandRoute choose_wayland_route() {
  static const WaylandRoute route = decide();
  return route;
}

}  // namespace common::wayland
