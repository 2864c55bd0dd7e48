#include "inkpress/platform/linux/linux_platform.h"

#include "common/linux/session_lock.h"
#include "inkpress/protocol.h"

namespace inkpress::linux_desktop {
namespace {

class HeldSessionLock final : public SessionLock {
 public:
  explicit HeldSessionLock(common::SessionLock lock) : lock_(std::move(lock)) {}

 private:
  common::SessionLock lock_;
};

}  // namespace

std::unique_ptr<SessionLock> LinuxPlatform::lock_session() {
  auto lock = common::linux_desktop::lock_desktop_session();
  if (lock.outcome() == common::SessionLock::Outcome::TimedOut) {
    log_line("WARNING: another process kept the session's paste lock; pasting without it");
  }
  return std::make_unique<HeldSessionLock>(std::move(lock));
}

}  // namespace inkpress::linux_desktop
