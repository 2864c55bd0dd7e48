#include "inkpress/platform/linux/linux_platform.h"

#include "common/linux/session_lock.h"
#include "common/session/held_lock.h"
#include "inkpress/protocol.h"

namespace inkpress::linux_desktop {

std::unique_ptr<SessionLock> LinuxPlatform::lock_session() {
  return common::hold_session_lock<SessionLock>(common::linux_desktop::lock_desktop_session(), [] {
    log_line("WARNING: another process kept the session's paste lock; pasting without it");
  });
}

}  // namespace inkpress::linux_desktop
