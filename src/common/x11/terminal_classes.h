#pragma once
// Terminal emulators take the paste shortcut with Shift added, because Control+V there is
// "insert the next character literally" and Control+C interrupts the running program.

#include <string_view>

namespace common::x11 {

// True when a window of this WM_CLASS instance or class name belongs to a terminal emulator.
bool is_terminal_window_class(std::string_view instance, std::string_view class_name);

}  // namespace common::x11
