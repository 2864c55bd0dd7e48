#pragma once
// The lock our programs share within one Linux desktop session, whatever its display server:
// one name per session, and one wait for it, so an X11 and a Wayland build of either program
// take turns through the same lock file.

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "common/session/session_lock.h"

namespace common::linux_desktop {

// Long enough for another of our processes to finish a paste or a copy against a slow
// clipboard owner; after it the caller goes ahead unlocked rather than not at all.
inline constexpr std::chrono::milliseconds kSessionLockWait{3000};

// The session the lock is named after: the display of the server this process talks to
// (see choose_linux_backend): on Wayland the compositor's socket path (WAYLAND_DISPLAY), on X11
// DISPLAY.
std::string desktop_session_name();

// Waits at most kSessionLockWait for the session's lock.
SessionLock lock_desktop_session();

// The session's lock as an object of a program's own lock interface (`Interface`, whose
// destruction lets the lock go). `timed_out()` runs when another process kept the lock past
// the wait, before the caller goes ahead without it.
template <typename Interface, typename OnTimeout>
std::unique_ptr<Interface> hold_desktop_session(OnTimeout timed_out) {
  class Held final : public Interface {
   public:
    explicit Held(SessionLock lock) : lock_(std::move(lock)) {}

   private:
    SessionLock lock_;
  };
  SessionLock lock = lock_desktop_session();
  if (lock.outcome() == SessionLock::Outcome::TimedOut) timed_out();
  return std::make_unique<Held>(std::move(lock));
}

}  // namespace common::linux_desktop
