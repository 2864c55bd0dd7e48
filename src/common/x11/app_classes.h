#pragma once
// Which applications get special treatment, told by their window's WM_CLASS. The one place
// both programs ask.
//
// - Terminal emulators take the paste and copy shortcuts with Shift added, because Control+V
//   there is "insert the next character literally" and Control+C interrupts the running
//   program.
// - File managers put the selected files on the clipboard when they copy, so quillpick reads
//   their selection through the copy route alone.
// Names are compared without regard to letter case: WM_CLASS spellings vary between versions
// of the same program.

#include <X11/Xlib.h>

#include <string_view>

namespace common::x11 {

// True when a window of this WM_CLASS instance or class name belongs to a terminal emulator.
bool is_terminal_window_class(std::string_view instance, std::string_view class_name);

// True when `window_class` (a WM_CLASS class or instance name) is a file manager's.
bool is_file_manager_class(std::string_view window_class);

// Whether the frontmost application's window (see active_window) is a terminal emulator.
bool frontmost_is_terminal(Display* display);

}  // namespace common::x11
