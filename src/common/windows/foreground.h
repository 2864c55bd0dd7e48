#pragma once
// The frontmost window and the program behind it.

#include <cstdint>
#include <optional>
#include <string>

namespace common::windows {

struct ForegroundWindow {
  std::uintptr_t window = 0;  // the HWND
  std::uint32_t process_id = 0;
  std::uint32_t thread_id = 0;
  std::string window_class;
  std::string executable;  // full path; empty when the process cannot be asked
};

// Nothing when no window is in the foreground (the desktop switching, a locked session).
std::optional<ForegroundWindow> foreground_window();

// The application id of the foreground window (common/windows/applications.h).
std::optional<std::string> foreground_application_id();

}  // namespace common::windows
