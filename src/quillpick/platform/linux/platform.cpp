// Which display server this process talks to, decided when the platform is first needed and
// logged before anything else, so a report shows which backend acted and why.
#include "quillpick/platform/platform.h"

#include "common/linux/backend_choice.h"
#include "common/wayland/route.h"
#include "quillpick/platform/linux/backends.h"
#include "quillpick/platform/portable_services.h"

namespace quillpick {

std::unique_ptr<Platform> make_platform() {
  using common::linux_desktop::LinuxBackend;
  const auto& choice = common::linux_desktop::choose_linux_backend();
  if (choice.backend == LinuxBackend::Wayland) {
    const auto route = common::wayland::choose_wayland_route();
    ProcessSystemLog().log("[quillpick] display backend: " +
                           common::linux_desktop::describe(choice, route));
    return make_wayland_platform(
        common::linux_desktop::has_x_display() ? make_x11_platform() : nullptr, route);
  }
  ProcessSystemLog().log("[quillpick] display backend: " + common::linux_desktop::describe(choice));
  return make_x11_platform();
}

}  // namespace quillpick
