#pragma once
// Low-level JSON reading for request lines: a syntax check that reports faults with the
// wording and byte offsets the host expects, and helpers that read values out of text the
// check has accepted. Nothing here recurses, so nesting depth costs no stack.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace inkpress::json {

enum class SyntaxError : std::uint8_t {
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedSomeIdent,
  ExpectedSomeValue,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacterWhileParsingString,
  KeyMustBeAString,
  LoneLeadingSurrogateInHexEscape,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
};

std::string_view message(SyntaxError error);

// `at` counts the bytes consumed when the fault was noticed (a byte only looked at included).
struct SyntaxFault {
  SyntaxError error;
  std::size_t at;
};

// Containers may nest this many levels minus one.
inline constexpr int kNestingLimit = 128;

// Where the long strings of a text end, noted by the syntax check so that later walks over
// the text need not scan them again. Kept in text order.
class StringEnds {
 public:
  static constexpr std::size_t kMinLength = 64;
  void note(std::size_t pos, std::size_t end) { ends_.emplace_back(pos, end); }
  // One past the closing quote of the string whose content starts at pos, or 0 if not noted.
  std::size_t find(std::size_t pos) const;

 private:
  std::vector<std::pair<std::size_t, std::size_t>> ends_;
};

// Checks that text holds exactly one JSON value, optionally surrounded by white space, with
// containers nested less than kNestingLimit deep and strings of valid UTF-8.
std::optional<SyntaxFault> check_syntax(std::string_view text, StringEnds* ends = nullptr);

// " at line L column C" for a byte offset in text.
std::string position_suffix(std::string_view text, std::size_t at);

// A JSON number as the reader classifies it: non-negative integers that fit in 64 bits are
// U64, negative ones that fit are I64, everything else is F64.
struct Number {
  enum class Kind : std::uint8_t { U64, I64, F64 } kind = Kind::U64;
  std::uint64_t u64 = 0;
  std::int64_t i64 = 0;
  double f64 = 0;
};

struct NumberScan {
  std::size_t end = 0;  // one past the number's last byte
  Number value;
  std::optional<SyntaxFault> fault;
};

// Reads the number starting at pos ('-' or a digit).
NumberScan scan_number(std::string_view text, std::size_t pos);

// Readers for text that check_syntax accepted.
inline bool is_white_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
std::size_t skip_white_space(std::string_view text, std::size_t pos);
// One past the value that starts at pos.
std::size_t value_end(std::string_view text, std::size_t pos, const StringEnds* ends = nullptr);
// One past the closing quote of the string whose content starts at pos.
std::size_t string_end(std::string_view text, std::size_t pos, const StringEnds* ends = nullptr);
// The content of the string [pos, end - 1) with its escapes resolved, replacing out.
void decode_string(std::string_view text, std::size_t pos, std::size_t end, std::string& out);

// How an error text shows a found number: "integer `5`", "floating point `1.5`".
std::string describe_number(const Number& number);
// How an error text shows a found string: quoted, with quotes, backslashes and control
// characters escaped.
std::string quote_for_message(std::string_view text);

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace inkpress::json
