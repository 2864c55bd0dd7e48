#pragma once
// The part of utf8proc's C interface this project calls, for Windows builds: Debian ships no
// mingw build of the library, so utf8proc.cpp answers these calls with the system's own
// Unicode services (case mapping, normalization, character types). Names, types and values
// are utf8proc's, so the portable code compiles unchanged. Differences from the library:
// - utf8proc_category tells apart the separators (Zs, Zl, Zp) and controls exactly and the
//   other categories only as far as the system's character types go (letters, digits,
//   punctuation; everything else is Cn);
// - utf8proc_grapheme_break_stateful keeps together what most text needs (CR LF, combining
//   marks, variation selectors, emoji modifiers and ZWJ sequences, flags, Hangul syllables),
//   not every rule of UAX #29 (no Prepend, no Indic conjuncts): it only feeds counts in log
//   lines.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int8_t utf8proc_int8_t;
typedef uint8_t utf8proc_uint8_t;
typedef int16_t utf8proc_int16_t;
typedef uint16_t utf8proc_uint16_t;
typedef int32_t utf8proc_int32_t;
typedef uint32_t utf8proc_uint32_t;
typedef size_t utf8proc_size_t;
typedef ptrdiff_t utf8proc_ssize_t;
typedef unsigned char utf8proc_bool;

#define UTF8PROC_ERROR_NOMEM -1
#define UTF8PROC_ERROR_OVERFLOW -2
#define UTF8PROC_ERROR_INVALIDUTF8 -3
#define UTF8PROC_ERROR_NOTASSIGNED -4
#define UTF8PROC_ERROR_INVALIDOPTS -5

typedef enum {
  UTF8PROC_NULLTERM = (1 << 0),
  UTF8PROC_STABLE = (1 << 1),
  UTF8PROC_COMPAT = (1 << 2),
  UTF8PROC_COMPOSE = (1 << 3),
  UTF8PROC_DECOMPOSE = (1 << 4),
} utf8proc_option_t;

typedef enum {
  UTF8PROC_CATEGORY_CN = 0,
  UTF8PROC_CATEGORY_LU = 1,
  UTF8PROC_CATEGORY_LL = 2,
  UTF8PROC_CATEGORY_LT = 3,
  UTF8PROC_CATEGORY_LM = 4,
  UTF8PROC_CATEGORY_LO = 5,
  UTF8PROC_CATEGORY_MN = 6,
  UTF8PROC_CATEGORY_MC = 7,
  UTF8PROC_CATEGORY_ME = 8,
  UTF8PROC_CATEGORY_ND = 9,
  UTF8PROC_CATEGORY_NL = 10,
  UTF8PROC_CATEGORY_NO = 11,
  UTF8PROC_CATEGORY_PC = 12,
  UTF8PROC_CATEGORY_PD = 13,
  UTF8PROC_CATEGORY_PS = 14,
  UTF8PROC_CATEGORY_PE = 15,
  UTF8PROC_CATEGORY_PI = 16,
  UTF8PROC_CATEGORY_PF = 17,
  UTF8PROC_CATEGORY_PO = 18,
  UTF8PROC_CATEGORY_SM = 19,
  UTF8PROC_CATEGORY_SC = 20,
  UTF8PROC_CATEGORY_SK = 21,
  UTF8PROC_CATEGORY_SO = 22,
  UTF8PROC_CATEGORY_ZS = 23,
  UTF8PROC_CATEGORY_ZL = 24,
  UTF8PROC_CATEGORY_ZP = 25,
  UTF8PROC_CATEGORY_CC = 26,
  UTF8PROC_CATEGORY_CF = 27,
  UTF8PROC_CATEGORY_CS = 28,
  UTF8PROC_CATEGORY_CO = 29,
} utf8proc_category_t;

// The code point at the start of `str` (at most `strlen` bytes) and its length in bytes; a
// negative length (and -1 as the code point) when the bytes start no valid sequence.
utf8proc_ssize_t utf8proc_iterate(const utf8proc_uint8_t* str, utf8proc_ssize_t strlen,
                                  utf8proc_int32_t* codepoint_ref);
// Writes the UTF-8 form of `codepoint` to `dst` (room for 4 bytes); 0 when it is no code point.
utf8proc_ssize_t utf8proc_encode_char(utf8proc_int32_t codepoint, utf8proc_uint8_t* dst);
utf8proc_category_t utf8proc_category(utf8proc_int32_t codepoint);
// The simple lower-case mapping.
utf8proc_int32_t utf8proc_tolower(utf8proc_int32_t codepoint);
// Whether a user-perceived character ends between the two code points; `state` carries what
// the rules need across calls (0 at the start of a text).
utf8proc_bool utf8proc_grapheme_break_stateful(utf8proc_int32_t codepoint1,
                                               utf8proc_int32_t codepoint2,
                                               utf8proc_int32_t* state);
// With UTF8PROC_STABLE | UTF8PROC_COMPOSE (the only options taken): the NFC form of the UTF-8
// text, in a block the caller frees with free(); its length, or a negative error.
utf8proc_ssize_t utf8proc_map(const utf8proc_uint8_t* str, utf8proc_ssize_t strlen,
                              utf8proc_uint8_t** dstptr, utf8proc_option_t options);

#ifdef __cplusplus
}
#endif
