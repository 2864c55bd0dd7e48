// Which display server this process talks to, decided once at start and logged first, so a
// report from a user's machine shows which backend acted and why.
#include "inkpress/platform/platform.h"

#include "common/linux/backend_choice.h"
#include "common/wayland/route.h"
#include "inkpress/platform/linux/backends.h"
#include "inkpress/protocol.h"

namespace inkpress {

std::unique_ptr<Platform> make_platform() {
  using common::linux_desktop::LinuxBackend;
  const auto& choice = common::linux_desktop::choose_linux_backend();
  if (choice.backend == LinuxBackend::Wayland) {
    const auto route = common::wayland::choose_wayland_route();
    log_line("display backend: " + common::linux_desktop::describe(choice, route));
    return make_wayland_platform(
        common::linux_desktop::has_x_display() ? make_x11_platform() : nullptr, route);
  }
  log_line("display backend: " + common::linux_desktop::describe(choice));
  return make_x11_platform();
}

}  // namespace inkpress
