#pragma once
// Text as the Windows clipboard and Win32 hold it: UTF-16, lines ended by CR LF, and (in a
// clipboard block) a terminating NUL. Conversions to and from the UTF-8 both programs use.

#include <string>
#include <string_view>

namespace common::windows {

// UTF-8 as UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);
// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view utf16);

// The CF_UNICODETEXT block for `utf8`: every line feed not already after a carriage return
// becomes CR LF (an edit control shows a bare LF as nothing), then a terminating NUL.
std::u16string to_clipboard_text(std::string_view utf8);
// A CF_UNICODETEXT block's text as UTF-8, up to its first NUL (the block may be larger than its
// text), its line ends left as they are.
std::string from_clipboard_text(std::u16string_view block);

}  // namespace common::windows
