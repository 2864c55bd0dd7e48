#pragma once
// Conversions between the text encodings clipboards use, and the list formats they carry.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common::clipboard {

// Nothing when some character is beyond Latin-1 (or the text is not UTF-8).
std::optional<std::string> utf8_to_latin1(std::string_view utf8);
std::string latin1_to_utf8(std::string_view latin1);

// Plain text as an owner sent it, labelled `type`, as UTF-8: STRING is Latin-1; of
// COMPOUND_TEXT only pure ASCII is read (nothing otherwise); UTF8_STRING must be valid UTF-8
// (nothing otherwise); anything else is taken as UTF-8 when it is valid UTF-8, else as Latin-1.
std::optional<std::string> plain_text_to_utf8(std::string_view type, std::string bytes);

// HTML as owners send it: UTF-8 (a BOM is dropped) or UTF-16 with a BOM, converted to UTF-8.
std::string html_to_utf8(std::string bytes);

// The lines of a text/uri-list (CRLF or LF), without comments and empty lines.
std::vector<std::string> uri_list_lines(std::string_view list);

// The local path a file URI names ("file:///a%20b", "file://host/a"), percent-decoded;
// nothing for other URIs, a fragment, bad escapes, or an encoded NUL or slash.
std::optional<std::string> file_uri_to_path(std::string_view uri);

}  // namespace common::clipboard
