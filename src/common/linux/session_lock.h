#pragma once
// The lock our programs share within one Linux desktop session, whatever its display server:
// one name per session, and one wait for it, so an X11 and a Wayland build of either program
// take turns through the same lock file.

#include <string>

#include "common/session/session_lock.h"

namespace common::linux_desktop {

// The session the lock is named after: the display of the server this process talks to
// (see choose_linux_backend): on Wayland the compositor's socket path (WAYLAND_DISPLAY), on X11
// DISPLAY.
std::string desktop_session_name();

// Waits at most kSessionLockWait (common/session/held_lock.h) for the session's lock.
SessionLock lock_desktop_session();

}  // namespace common::linux_desktop
