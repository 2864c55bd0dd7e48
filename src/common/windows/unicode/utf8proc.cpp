// utf8proc's calls answered by Windows (see utf8proc.h for what differs from the library).
#include "utf8proc.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace {

constexpr utf8proc_int32_t kZeroWidthJoiner = 0x200D;

bool is_separator_space(utf8proc_int32_t cp) {
  return cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
         cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

bool is_control(utf8proc_int32_t cp) {
  return (cp >= 0 && cp < 0x20) || (cp >= 0x7F && cp < 0xA0);
}

std::u16string utf16_of(utf8proc_int32_t cp) {
  std::string utf8;
  common::utf8::append(utf8, static_cast<char32_t>(cp));
  return common::utf8::to_utf16(utf8);
}

// The system's character types of one code point (GetStringTypeW's CT_CTYPE1 or CT_CTYPE3).
WORD character_type(utf8proc_int32_t cp, DWORD which) {
  const std::u16string units = utf16_of(cp);
  WORD types[2] = {0, 0};
  if (!GetStringTypeW(which, reinterpret_cast<LPCWCH>(units.data()), static_cast<int>(units.size()),
                      types)) {
    return 0;
  }
  return types[0];
}

bool is_regional_indicator(utf8proc_int32_t cp) {
  return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

bool is_pictographic(utf8proc_int32_t cp) {
  return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) ||
         (cp >= 0x2190 && cp <= 0x21FF) || cp == 0x00A9 || cp == 0x00AE || cp == 0x203C ||
         cp == 0x2049 || cp == 0x2122 || (cp >= 0x2B00 && cp <= 0x2BFF);
}

// Grapheme_Extend-like: combining marks and the code points that attach to what precedes them.
bool extends(utf8proc_int32_t cp) {
  if (cp == kZeroWidthJoiner || cp == 0x200C) return true;
  if ((cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF)) return true;
  if (cp >= 0x1F3FB && cp <= 0x1F3FF) return true;  // emoji skin tones
  if (cp >= 0xE0020 && cp <= 0xE007F) return true;  // emoji tag sequences
  // Marks, not letters that carry one: a precomposed letter such as U+00E9 has the mark flags
  // too (under Wine even C3_NONSPACING), but also C3_ALPHA.
  const WORD type = character_type(cp, CT_CTYPE3);
  return (type & (C3_NONSPACING | C3_VOWELMARK)) != 0 && (type & C3_ALPHA) == 0;
}

enum class Hangul { None, L, V, T, LV, LVT };

Hangul hangul_type(utf8proc_int32_t cp) {
  if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0xA960 && cp <= 0xA97C)) return Hangul::L;
  if ((cp >= 0x1160 && cp <= 0x11A7) || (cp >= 0xD7B0 && cp <= 0xD7C6)) return Hangul::V;
  if ((cp >= 0x11A8 && cp <= 0x11FF) || (cp >= 0xD7CB && cp <= 0xD7FB)) return Hangul::T;
  if (cp >= 0xAC00 && cp <= 0xD7A3) return (cp - 0xAC00) % 28 == 0 ? Hangul::LV : Hangul::LVT;
  return Hangul::None;
}

bool hangul_joins(Hangul a, Hangul b) {
  switch (a) {
    case Hangul::L:
      return b == Hangul::L || b == Hangul::V || b == Hangul::LV || b == Hangul::LVT;
    case Hangul::V:
    case Hangul::LV:
      return b == Hangul::V || b == Hangul::T;
    case Hangul::T:
    case Hangul::LVT:
      return b == Hangul::T;
    case Hangul::None:
      break;
  }
  return false;
}

}  // namespace

extern "C" {

utf8proc_ssize_t utf8proc_iterate(const utf8proc_uint8_t* str, utf8proc_ssize_t strlen,
                                  utf8proc_int32_t* codepoint_ref) {
  *codepoint_ref = -1;
  if (strlen <= 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(str), static_cast<std::size_t>(strlen));
  const std::size_t length = common::utf8::sequence_length(text, 0);
  if (length == 0) return UTF8PROC_ERROR_INVALIDUTF8;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  utf8proc_int32_t cp = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
  *codepoint_ref = cp;
  return static_cast<utf8proc_ssize_t>(length);
}

utf8proc_ssize_t utf8proc_encode_char(utf8proc_int32_t cp, utf8proc_uint8_t* dst) {
  if (cp < 0) return 0;
  if (cp < 0x80) {
    dst[0] = static_cast<utf8proc_uint8_t>(cp);
    return 1;
  }
  if (cp < 0x800) {
    dst[0] = static_cast<utf8proc_uint8_t>(0xC0 | (cp >> 6));
    dst[1] = static_cast<utf8proc_uint8_t>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    dst[0] = static_cast<utf8proc_uint8_t>(0xE0 | (cp >> 12));
    dst[1] = static_cast<utf8proc_uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    dst[2] = static_cast<utf8proc_uint8_t>(0x80 | (cp & 0x3F));
    return 3;
  }
  if (cp < 0x110000) {
    dst[0] = static_cast<utf8proc_uint8_t>(0xF0 | (cp >> 18));
    dst[1] = static_cast<utf8proc_uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    dst[2] = static_cast<utf8proc_uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    dst[3] = static_cast<utf8proc_uint8_t>(0x80 | (cp & 0x3F));
    return 4;
  }
  return 0;
}

utf8proc_category_t utf8proc_category(utf8proc_int32_t cp) {
  if (is_separator_space(cp)) return UTF8PROC_CATEGORY_ZS;
  if (cp == 0x2028) return UTF8PROC_CATEGORY_ZL;
  if (cp == 0x2029) return UTF8PROC_CATEGORY_ZP;
  if (is_control(cp)) return UTF8PROC_CATEGORY_CC;
  if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return UTF8PROC_CATEGORY_CN;
  const WORD type = character_type(cp, CT_CTYPE1);
  if ((type & C1_UPPER) != 0) return UTF8PROC_CATEGORY_LU;
  if ((type & C1_LOWER) != 0) return UTF8PROC_CATEGORY_LL;
  if ((type & C1_DIGIT) != 0) return UTF8PROC_CATEGORY_ND;
  if ((type & C1_ALPHA) != 0) return UTF8PROC_CATEGORY_LO;
  if ((type & C1_PUNCT) != 0) return UTF8PROC_CATEGORY_PO;
  return UTF8PROC_CATEGORY_CN;
}

utf8proc_int32_t utf8proc_tolower(utf8proc_int32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + ('a' - 'A') : cp;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return cp;
  const std::u16string units = utf16_of(cp);
  wchar_t lowered[4] = {};
  // Linguistic casing is Unicode's own mapping (the plain one leaves out e.g. KELVIN SIGN).
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING,
                              reinterpret_cast<LPCWSTR>(units.data()),
                              static_cast<int>(units.size()), lowered, 4, nullptr, nullptr, 0);
  const std::string utf8 = common::utf8::from_utf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(lowered), n > 0 ? n : 0));
  utf8proc_int32_t result = -1;
  const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                       static_cast<utf8proc_ssize_t>(utf8.size()), &result);
  // A mapping to more than one code point is no simple mapping.
  if (length <= 0 || static_cast<std::size_t>(length) != utf8.size()) return cp;
  return result;
}

utf8proc_bool utf8proc_grapheme_break_stateful(utf8proc_int32_t c1, utf8proc_int32_t c2,
                                               utf8proc_int32_t* state) {
  const bool pair_of_flags = is_regional_indicator(c1) && is_regional_indicator(c2);
  const bool first_of_pair = pair_of_flags && (state == nullptr || *state == 0);
  if (state != nullptr) *state = first_of_pair ? 1 : 0;
  if (c1 == '\r' && c2 == '\n') return false;
  if (is_control(c1) || is_control(c2)) return true;
  if (first_of_pair) return false;
  if (pair_of_flags) return true;
  if (hangul_joins(hangul_type(c1), hangul_type(c2))) return false;
  if (c1 == kZeroWidthJoiner && is_pictographic(c2)) return false;
  return !extends(c2);
}

utf8proc_ssize_t utf8proc_map(const utf8proc_uint8_t* str, utf8proc_ssize_t strlen,
                              utf8proc_uint8_t** dstptr, utf8proc_option_t options) {
  *dstptr = nullptr;
  if (options != (UTF8PROC_STABLE | UTF8PROC_COMPOSE)) return UTF8PROC_ERROR_INVALIDOPTS;
  const std::string_view text(reinterpret_cast<const char*>(str),
                              strlen > 0 ? static_cast<std::size_t>(strlen) : 0);
  if (!common::utf8::is_valid(text)) return UTF8PROC_ERROR_INVALIDUTF8;
  std::string normalized;
  if (!text.empty()) {
    const std::u16string units = common::utf8::to_utf16(text);
    const auto* source = reinterpret_cast<LPCWSTR>(units.data());
    const int source_length = static_cast<int>(units.size());
    int capacity = NormalizeString(NormalizationC, source, source_length, nullptr, 0);
    std::u16string result;
    for (int attempt = 0; attempt < 4 && capacity > 0; ++attempt) {
      result.resize(static_cast<std::size_t>(capacity));
      const int n = NormalizeString(NormalizationC, source, source_length,
                                    reinterpret_cast<LPWSTR>(result.data()), capacity);
      if (n > 0) {
        result.resize(static_cast<std::size_t>(n));
        break;
      }
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return UTF8PROC_ERROR_INVALIDUTF8;
      capacity = -n;  // the estimate it gives for a second try
      result.clear();
    }
    if (result.empty()) return UTF8PROC_ERROR_NOMEM;
    normalized = common::utf8::from_utf16(result);
  }
  auto* out = static_cast<utf8proc_uint8_t*>(std::malloc(normalized.size() + 1));
  if (out == nullptr) return UTF8PROC_ERROR_NOMEM;
  std::memcpy(out, normalized.data(), normalized.size());
  out[normalized.size()] = 0;
  *dstptr = out;
  return static_cast<utf8proc_ssize_t>(normalized.size());
}

}  // extern "C"
