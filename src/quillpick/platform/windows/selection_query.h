#pragma once
// The focused element's selected text on Windows, without touching the clipboard or the
// keyboard: UI Automation (the focused element's text pattern) where the system has it, else
// the focused Win32 edit control (EM_GETSEL and WM_GETTEXT). Error codes: an HRESULT for a UI
// Automation failure, else one of kEditCode*.

#include <cstdint>

#include "quillpick/platform/platform.h"

namespace quillpick::windows {

inline constexpr std::int32_t kEditCodeNoFocusedWindow = 1;
inline constexpr std::int32_t kEditCodeNotAnEditControl = 2;
inline constexpr std::int32_t kEditCodeNoAnswer = 3;
// The whole query did not end in time (an application that does not answer).
inline constexpr std::int32_t kCodeTimedOut = 4;

SelectedTextQuery ui_automation_selection();
SelectedTextQuery edit_control_selection();

// UI Automation first, then the edit control; both on a thread of their own, given up after a
// second and a half.
SelectedTextQuery focused_selection();

}  // namespace quillpick::windows
