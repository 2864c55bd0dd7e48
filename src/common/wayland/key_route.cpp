#include "common/wayland/key_route.h"

#include <string>
#include <vector>

#include "common/wayland/connection.h"
#include "common/wayland/fake_input.h"
#include "common/wayland/portal_keyboard.h"
#include "common/wayland/virtual_keyboard.h"

namespace common::wayland {
namespace {

using linux_desktop::WaylandKeyRoute;

Result<WaylandKeyRoute> key_route() {
  auto connection = Connection::open();
  if (!connection) return fail(connection.error());
  std::vector<std::string> names;
  for (const Global& global : (*connection)->globals()) names.push_back(global.interface);
  return linux_desktop::wayland_key_route(names);
}

template <class Device>
Result<std::shared_ptr<KeyDevice>> shared(Result<std::unique_ptr<Device>> device) {
  if (!device) return fail(device.error());
  return std::shared_ptr<KeyDevice>(std::move(*device));
}

}  // namespace

WaylandKeyRoute probe_key_route() {
  auto route = key_route();
  return route ? *route : WaylandKeyRoute::None;
}

std::string describe_backend(const linux_desktop::BackendChoice& choice) {
  if (choice.backend != linux_desktop::LinuxBackend::Wayland) return describe(choice);
  return describe(choice, probe_key_route());
}

Result<std::shared_ptr<KeyDevice>> open_key_device(std::string_view application) {
  auto route = key_route();
  if (!route) return fail(route.error());
  switch (*route) {
    case WaylandKeyRoute::VirtualKeyboard:
      return shared(VirtualKeyboard::create());
    case WaylandKeyRoute::KdeFakeInput:
      return shared(FakeInputKeyboard::create(application));
    case WaylandKeyRoute::KdePortal: {
      auto portal = PortalKeyboard::create();
      if (!portal) return fail(fake_input_not_granted_error() + "; " + portal.error());
      return shared(std::move(portal));
    }
    case WaylandKeyRoute::None:
      break;
  }
  return fail(std::string(kNoVirtualKeyboardError));
}

}  // namespace common::wayland
