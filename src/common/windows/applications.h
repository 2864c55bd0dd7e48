#pragma once
// Which Windows programs get special treatment, told by the frontmost window: its window class
// where that names the program (a console window belongs to whichever program runs in it, so
// only its class tells it is a console), else its executable's file name. Names are compared
// without regard to letter case.
//
// - Terminals: in a console (conhost), Windows Terminal, mintty, PuTTY and ConEmu, Control+C
//   interrupts the running program and Control+V is not a paste everywhere (older consoles,
//   PuTTY, mintty by default). They paste with Shift+Insert, and never receive a copy chord.
// - The file manager (Explorer) puts the selected files on the clipboard when it copies, so
//   quillpick reads its selection through the copy route alone.

#include <optional>
#include <string>
#include <string_view>

namespace common::windows {

// The application id of a window of class `window_class` whose process runs `executable` (a
// path or a file name): the class for the terminals told by class, else the executable's file
// name. Nothing when neither is known.
std::optional<std::string> application_id(std::string_view window_class,
                                          std::string_view executable);

// Whether the application pastes with Shift+Insert and must never receive Control+C.
bool is_terminal_application(std::string_view application_id);

bool is_file_manager_application(std::string_view application_id);

}  // namespace common::windows
