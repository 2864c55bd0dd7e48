#pragma once
// What quillpick's X11 and Wayland backends do alike on any Linux desktop; each backend derives
// its platform from this one.

#include <memory>

#include "quillpick/platform/platform.h"

namespace quillpick::linux_desktop {

class LinuxPlatform : public Platform {
 public:
  // The desktop session's lock, the same one whichever display server this process talks to.
  std::unique_ptr<SessionLock> lock_session() final;

 protected:
  // The lock's holder may have its shortcut modifier down right now and let go of it at any
  // moment: a backend that sees the user's held modifiers stops trusting them here.
  virtual void session_lock_timed_out() {}
};

}  // namespace quillpick::linux_desktop
