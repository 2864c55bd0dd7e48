#pragma once
// Which applications get special treatment, told by their WM_CLASS.

#include <string_view>

namespace quillpick::x11 {

// File managers: their copy puts the selected files on the clipboard, so the copy route alone
// is used for them. Compared without regard to letter case, because WM_CLASS spellings vary
// between versions of the same program.
bool is_file_manager_class(std::string_view window_class);

}  // namespace quillpick::x11
