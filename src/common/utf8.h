#pragma once
// UTF-8 helpers shared by the whole project: validation, encoding one code point, conversions
// to and from UTF-16, and the \u00XX escape of control bytes that JSON and log lines use.

#include <cstddef>
#include <string>
#include <string_view>

namespace common::utf8 {

// The length of the well-formed sequence starting at text[pos] (1 to 4), or 0 when the bytes
// there are not UTF-8 (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t sequence_length(std::string_view text, std::size_t pos);

// The position of the first byte at or after `pos` that is not ASCII (text.size() if none),
// sixteen bytes at a time where the processor allows.
std::size_t skip_ascii(std::string_view text, std::size_t pos);

// True when the whole text is well-formed UTF-8.
bool is_valid(std::string_view text);

// Appends the UTF-8 form of `code_point`; U+FFFD for values that have none.
void append(std::string& out, char32_t code_point);

// UTF-8 as UTF-16; a byte that starts no well-formed sequence becomes U+FFFD.
std::u16string to_utf16(std::string_view text);
// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string from_utf16(std::u16string_view units);

// Appends "\u00XX" for `byte` with lower-case hex digits.
void append_u00_escape(std::string& out, unsigned char byte);

// "U+00E9 'é'" for error texts that name a character; control characters and values that are
// no Unicode scalar value get the code alone.
std::string describe_character(char32_t character);

}  // namespace common::utf8
