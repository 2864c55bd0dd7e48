#include "quillpick/platform/linux/linux_platform.h"

#include "common/linux/app_classes.h"
#include "common/linux/session_lock.h"
#include "common/session/held_lock.h"

namespace quillpick::linux_desktop {

bool LinuxWorkspace::is_file_manager(std::string_view application_id) {
  return common::linux_desktop::is_file_manager_class(application_id);
}

// Terminals get no copy keystroke on Wayland either: X terminals under Xwayland are listed by
// their class, and several of them interrupt the running program on Control+Shift+C.
bool LinuxWorkspace::is_terminal(std::string_view application_id) {
  return common::linux_desktop::terminal_family({}, application_id).has_value();
}

std::string no_copy_shortcut_error(std::string_view missing) {
  return "No selected text found through accessibility, and the copy shortcut cannot be sent: " +
         std::string(missing);
}

std::unique_ptr<SessionLock> LinuxPlatform::lock_session() {
  return common::hold_session_lock<SessionLock>(
      common::linux_desktop::lock_desktop_session(), [this] {
        system_log().log("[quillpick] Another process kept the session lock; copying without it");
        session_lock_timed_out();
      });
}

}  // namespace quillpick::linux_desktop
