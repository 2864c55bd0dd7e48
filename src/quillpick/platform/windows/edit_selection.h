#pragma once
// The selection of a Win32 edit control read from outside it: EM_GETSEL gives the selection's
// bounds in the control's own character positions and WM_GETTEXT its whole text, which do not
// always count the same (a RichEdit 2.0 or later holds each paragraph end as one CR, which
// WM_GETTEXT hands out as CR LF). No Win32 here, so it is tested on every system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillpick::windows {

// Whether a control of this window class counts a paragraph end as one position although its
// text shows CR LF: the RichEdit classes from 2.0 on ("RichEdit20W", "RICHEDIT50W", ...).
bool counts_paragraph_end_once(std::string_view window_class);

// Whether a window of this class answers EM_GETSEL and WM_GETTEXT as an edit control does.
bool is_edit_control_class(std::string_view window_class);

// The text between positions `start` and `end` of `text` (WM_GETTEXT's), counted as the
// control counts them. An end past the text is taken as its end (a RichEdit that selected all
// counts the paragraph end it keeps after the last line, which WM_GETTEXT does not show);
// nothing when the start is past it.
std::optional<std::u16string> selected_text(std::u16string_view text, std::uint32_t start,
                                            std::uint32_t end, bool paragraph_end_once);

}  // namespace quillpick::windows
