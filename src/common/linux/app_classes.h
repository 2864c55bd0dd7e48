#pragma once
// Which applications get special treatment, told by their window's class: WM_CLASS on X11
// (Xwayland windows included), the app_id on Wayland. The one place both programs ask, whatever
// the display server.
//
// - Applications whose paste and copy keys are not Control+V and Control+C: terminal
//   emulators, where Control+V is "insert the next character literally" and Control+C (in
//   xterm, rxvt and others also Control+Shift+C) interrupts the running program; Emacs, where
//   Control+V scrolls and Control+C starts a command prefix that swallows the next key; GVim,
//   where Control+V starts a block selection. No copy chord is ever sent to them (their
//   selection is the PRIMARY they own), and each family has its paste chord below. The table
//   and its functions keep the terminals' names: terminals are most of it, and every caller
//   treats the other members exactly as it treats a terminal.
// - File managers put the selected files on the clipboard when they copy, so quillpick reads
//   their selection through the copy route alone.
// Names are compared without regard to letter case: WM_CLASS spellings vary between versions
// of the same program.

#include <optional>
#include <string_view>

namespace common::linux_desktop {

enum class PasteChord {
  // Shift+Insert: pastes a selection in every X terminal, Emacs and GVim; which one it reads
  // (PRIMARY or CLIPBOARD) differs between families, so a paste offers its content on both.
  ShiftInsert,
};

struct TerminalFamily {
  std::string_view name;
  PasteChord paste_chord;
};

// The terminal family (or Emacs's, GVim's) a window of this WM_CLASS instance or class name
// belongs to.
std::optional<TerminalFamily> terminal_family(std::string_view instance,
                                              std::string_view class_name);

// True when a window of this WM_CLASS instance or class name belongs to a terminal emulator, or
// to another application of the table above.
bool is_terminal_window_class(std::string_view instance, std::string_view class_name);

// True when `window_class` (a WM_CLASS class or instance name) is a file manager's.
bool is_file_manager_class(std::string_view window_class);

}  // namespace common::linux_desktop
