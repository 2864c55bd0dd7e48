#pragma once
// Unicode measures that log lines and path merging rely on, computed with utf8proc.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillpick {

// User-perceived characters (extended grapheme clusters). A byte that starts no valid UTF-8
// sequence counts as one character of its own.
std::size_t graphemeCount(std::string_view utf8);

// `text` without leading and trailing Unicode white space and line breaks (general categories
// Zs, Zl, Zp and the controls U+0009..U+000D and U+0085). Invalid bytes are not white space.
std::string_view trimUnicodeWhitespace(std::string_view text);

// A key under which canonically equivalent strings compare equal (their NFC form); a string that
// is not valid UTF-8 is its own key.
std::string canonicalKey(std::string_view text);

}  // namespace quillpick
