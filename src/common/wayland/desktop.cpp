#include "common/wayland/desktop.h"

#include "common/linux/accessibility_bus.h"
#include "common/wayland/fake_input.h"
#include "common/wayland/portal_keyboard.h"
#include "common/wayland/route.h"
#include "common/wayland/toplevels.h"
#include "common/wayland/virtual_keyboard.h"

namespace common::wayland {
namespace {

using linux_desktop::WaylandRoute;

template <class Device>
Result<std::shared_ptr<KeyDevice>> shared(Result<std::unique_ptr<Device>> device) {
  if (!device) return fail(device.error());
  return std::shared_ptr<KeyDevice>(std::move(*device));
}

}  // namespace

Result<std::shared_ptr<KeyDevice>> ProtocolsDesktop::make_key_device(std::string_view application) {
  switch (choose_wayland_route()) {
    case WaylandRoute::KdeFakeInput:
      return shared(FakeInputKeyboard::create(application));
    case WaylandRoute::KdePortal: {
      auto portal = PortalKeyboard::create();
      if (!portal) return fail(fake_input_not_granted_error() + "; " + portal.error());
      return shared(std::move(portal));
    }
    case WaylandRoute::VirtualKeyboard:
    case WaylandRoute::GnomeRemoteDesktop:
    case WaylandRoute::NoRoute:
      break;
  }
  // Also where the compositor offers none: the error names the missing protocol, or why the
  // compositor did not answer.
  return shared(VirtualKeyboard::create());
}

std::optional<std::string> ProtocolsDesktop::frontmost_application() {
  auto toplevels = list_toplevels();
  if (!toplevels) return linux_desktop::active_application_name();
  for (const Toplevel& toplevel : *toplevels) {
    if (toplevel.activated) return toplevel.app_id;
  }
  return std::nullopt;
}

std::optional<int> ProtocolsDesktop::frontmost_process() {
  auto active = activated_toplevel();
  if (!active || active->pid <= 0) return std::nullopt;
  return active->pid;
}

std::optional<MaybeError> ProtocolsDesktop::keys_unavailable_without_device() {
  switch (choose_wayland_route()) {
    case WaylandRoute::VirtualKeyboard:
    case WaylandRoute::KdeFakeInput:
      return MaybeError{};
    case WaylandRoute::KdePortal:
      return std::nullopt;
    case WaylandRoute::GnomeRemoteDesktop:
    case WaylandRoute::NoRoute:
      break;
  }
  return MaybeError{std::string(kNoVirtualKeyboardError)};
}

}  // namespace common::wayland
