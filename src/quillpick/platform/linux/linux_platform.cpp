#include "quillpick/platform/linux/linux_platform.h"

#include "common/linux/session_lock.h"

namespace quillpick::linux_desktop {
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
    system_log().log("[quillpick] Another process kept the session lock; copying without it");
    session_lock_timed_out();
  }
  return std::make_unique<HeldSessionLock>(std::move(lock));
}

}  // namespace quillpick::linux_desktop
