// Which display server this process talks to, decided when the platform is first needed and
// logged before anything else, so a report shows which backend acted and why.
#include "quillpick/platform/platform.h"

#include "common/linux/backend_choice.h"
#include "common/wayland/key_route.h"
#include "quillpick/platform/linux/backends.h"
#include "quillpick/platform/portable_services.h"

namespace quillpick {

std::unique_ptr<Platform> make_platform() {
  const auto& choice = common::linux_desktop::choose_linux_backend();
  ProcessSystemLog().log("[quillpick] display backend: " +
                         common::wayland::describe_backend(choice));
  if (choice.backend == common::linux_desktop::LinuxBackend::Wayland) {
    return make_wayland_platform(common::linux_desktop::has_x_display() ? make_x11_platform()
                                                                        : nullptr);
  }
  return make_x11_platform();
}

}  // namespace quillpick
