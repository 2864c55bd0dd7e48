#include "quillpick/unicode_text.h"

#include <utf8proc.h>

#include <cstdlib>

namespace quillpick {
namespace {

// Decodes the code point at the start of `text`; a byte that starts no valid sequence gives -1
// and a length of 1.
utf8proc_int32_t decodeAt(std::string_view text, std::size_t& length) {
  utf8proc_int32_t cp = -1;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const utf8proc_ssize_t n = utf8proc_iterate(
      bytes, static_cast<utf8proc_ssize_t>(text.size() < 4 ? text.size() : 4), &cp);
  if (n <= 0) {
    length = 1;
    return -1;
  }
  length = static_cast<std::size_t>(n);
  return cp;
}

bool isWhitespace(utf8proc_int32_t cp) {
  if (cp < 0) return false;
  if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
  const utf8proc_category_t category = utf8proc_category(cp);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

}  // namespace

std::size_t graphemeCount(std::string_view utf8) {
  std::size_t count = 0;
  utf8proc_int32_t previous = -1;
  utf8proc_int32_t state = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto byte = static_cast<unsigned char>(utf8[pos]);
    // Two ASCII characters are always two clusters, except CR LF; the rule state after an ASCII
    // character is the same as a fresh start.
    if (byte < 0x80 && previous >= 0 && previous < 0x80) {
      if (!(previous == '\r' && byte == '\n')) ++count;
      previous = byte;
      state = 0;
      ++pos;
      continue;
    }
    std::size_t length = 0;
    const utf8proc_int32_t cp = decodeAt(utf8.substr(pos), length);
    pos += length;
    if (cp < 0) {
      ++count;  // an invalid byte stands alone and breaks the cluster around it
      previous = -1;
      state = 0;
      continue;
    }
    if (previous < 0 || utf8proc_grapheme_break_stateful(previous, cp, &state)) ++count;
    previous = cp;
  }
  return count;
}

std::string_view trimUnicodeWhitespace(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = 0;
    if (!isWhitespace(decodeAt(text, length))) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    // Step back to the start of the last sequence: at most three continuation bytes.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    std::size_t length = 0;
    const utf8proc_int32_t cp = decodeAt(text.substr(start), length);
    if (start + length != text.size() || !isWhitespace(cp)) break;
    text.remove_suffix(length);
  }
  return text;
}

std::string canonicalKey(std::string_view text) {
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                   static_cast<utf8proc_ssize_t>(text.size()), &mapped,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (n < 0) {
    std::free(mapped);
    return std::string(text);
  }
  std::string key(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(n));
  std::free(mapped);
  return key;
}

}  // namespace quillpick
