#pragma once
// Text as the Windows clipboard and Win32 hold it: UTF-16, lines ended by CR LF, and (in a
// clipboard block) a terminating NUL; conversions of such blocks to and from the UTF-8 both
// programs use (plain UTF-16 conversions are common/utf8.h's).

#include <string>
#include <string_view>

namespace common::windows {

// The CF_UNICODETEXT block for `utf8`: every line feed not already after a carriage return
// becomes CR LF (an edit control shows a bare LF as nothing), then a terminating NUL.
std::u16string to_clipboard_text(std::string_view utf8);
// A CF_UNICODETEXT block's text as UTF-8, up to its first NUL (the block may be larger than its
// text), its line ends left as they are.
std::string from_clipboard_text(std::u16string_view block);

}  // namespace common::windows
