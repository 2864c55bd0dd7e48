#include "inkpress/platform/linux/linux_platform.h"

#include "common/linux/session_lock.h"
#include "inkpress/protocol.h"

namespace inkpress::linux_desktop {

std::unique_ptr<SessionLock> LinuxPlatform::lock_session() {
  return common::linux_desktop::hold_desktop_session<SessionLock>([] {
    log_line("WARNING: another process kept the session's paste lock; pasting without it");
  });
}

}  // namespace inkpress::linux_desktop
