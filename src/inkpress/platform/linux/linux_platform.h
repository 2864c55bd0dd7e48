#pragma once
// What inkpress's X11 and Wayland backends do alike on any Linux desktop; each backend derives
// its platform from this one.

#include <memory>

#include "inkpress/platform/platform.h"

namespace inkpress::linux_desktop {

class LinuxPlatform : public Platform {
 public:
  // The desktop session's lock, the same one whichever display server this process talks to.
  std::unique_ptr<SessionLock> lock_session() final;
};

}  // namespace inkpress::linux_desktop
