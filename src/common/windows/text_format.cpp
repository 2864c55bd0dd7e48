#include "common/windows/text_format.h"

#include "common/utf8.h"

namespace common::windows {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

char32_t decode_utf8(std::string_view text, std::size_t pos, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  if (length == 1) return byte(0);
  char32_t cp = byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
  return cp;
}

void append_utf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
    return;
  }
  cp -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (cp >> 10));
  out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

bool is_high_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t length = utf8::sequence_length(utf8, pos);
    if (length == 0) {
      out += kReplacement;
      ++pos;
      continue;
    }
    append_utf16(out, decode_utf8(utf8, pos, length));
    pos += length;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (is_high_surrogate(unit) && i + 1 < utf16.size() && is_low_surrogate(utf16[i + 1])) {
      const char32_t cp = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      utf8::append(out, cp);
      ++i;
    } else {
      // utf8::append writes U+FFFD for an unpaired surrogate.
      utf8::append(out, unit);
    }
  }
  return out;
}

std::u16string to_clipboard_text(std::string_view utf8) {
  std::u16string text = utf8_to_utf16(utf8);
  std::u16string out;
  out.reserve(text.size() + text.size() / 32 + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
    out += text[i];
  }
  out += u'\0';
  return out;
}

std::string from_clipboard_text(std::u16string_view block) {
  return utf16_to_utf8(block.substr(0, block.find(u'\0')));
}

}  // namespace common::windows
