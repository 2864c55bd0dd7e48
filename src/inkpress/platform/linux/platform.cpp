// Which display server this process talks to, decided once at start and logged first, so a
// report from a user's machine shows which backend acted and why.
#include "inkpress/platform/platform.h"

#include "common/linux/backend_choice.h"
#include "common/wayland/key_route.h"
#include "inkpress/platform/linux/backends.h"
#include "inkpress/protocol.h"

namespace inkpress {

std::unique_ptr<Platform> make_platform() {
  const auto& choice = common::linux_desktop::choose_linux_backend();
  log_line("display backend: " + common::wayland::describe_backend(choice));
  if (choice.backend == common::linux_desktop::LinuxBackend::Wayland) {
    return make_wayland_platform(common::linux_desktop::has_x_display() ? make_x11_platform()
                                                                        : nullptr);
  }
  return make_x11_platform();
}

}  // namespace inkpress
