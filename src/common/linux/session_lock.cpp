#include "common/linux/session_lock.h"

#include <cstdlib>

#include "common/linux/backend_choice.h"
#include "common/session/held_lock.h"

namespace common::linux_desktop {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A relative WAYLAND_DISPLAY names a socket in XDG_RUNTIME_DIR: both spellings of one
// compositor's socket give one lock.
std::string wayland_socket_path() {
  std::string display = environment("WAYLAND_DISPLAY");
  if (display.empty() || display.front() == '/') return display;
  const std::string runtime = environment("XDG_RUNTIME_DIR");
  return runtime.empty() ? display : runtime + "/" + display;
}

}  // namespace

std::string desktop_session_name() {
  if (choose_linux_backend().backend == LinuxBackend::Wayland) return wayland_socket_path();
  return environment("DISPLAY");
}

SessionLock lock_desktop_session() {
  return SessionLock::acquire(desktop_session_name(), kSessionLockWait);
}

}  // namespace common::linux_desktop
