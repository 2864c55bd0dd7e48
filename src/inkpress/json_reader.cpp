#include "inkpress/json_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/large_memory.h"
#include "common/utf8.h"

#if defined(__SSE2__) && !defined(INKPRESS_PORTABLE_SCAN)
#include <emmintrin.h>
#endif

namespace inkpress::json {

std::string_view message(SyntaxError error) {
  switch (error) {
    case SyntaxError::EofWhileParsingList:
      return "EOF while parsing a list";
    case SyntaxError::EofWhileParsingObject:
      return "EOF while parsing an object";
    case SyntaxError::EofWhileParsingString:
      return "EOF while parsing a string";
    case SyntaxError::EofWhileParsingValue:
      return "EOF while parsing a value";
    case SyntaxError::ExpectedColon:
      return "expected `:`";
    case SyntaxError::ExpectedListCommaOrEnd:
      return "expected `,` or `]`";
    case SyntaxError::ExpectedObjectCommaOrEnd:
      return "expected `,` or `}`";
    case SyntaxError::ExpectedSomeIdent:
      return "expected ident";
    case SyntaxError::ExpectedSomeValue:
      return "expected value";
    case SyntaxError::InvalidEscape:
      return "invalid escape";
    case SyntaxError::InvalidNumber:
      return "invalid number";
    case SyntaxError::NumberOutOfRange:
      return "number out of range";
    case SyntaxError::InvalidUnicodeCodePoint:
      return "invalid unicode code point";
    case SyntaxError::ControlCharacterWhileParsingString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case SyntaxError::KeyMustBeAString:
      return "key must be a string";
    case SyntaxError::LoneLeadingSurrogateInHexEscape:
      return "lone leading surrogate in hex escape";
    case SyntaxError::TrailingComma:
      return "trailing comma";
    case SyntaxError::TrailingCharacters:
      return "trailing characters";
    case SyntaxError::UnexpectedEndOfHexEscape:
      return "unexpected end of hex escape";
    case SyntaxError::RecursionLimitExceeded:
      return "recursion limit exceeded";
  }
  return "invalid JSON";
}

std::string position_suffix(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < at; ++i) {
    const void* hit = std::memchr(text.data() + i, '\n', at - i);
    if (!hit) break;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    ++line;
    line_start = i + 1;
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(at - line_start);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Bytes

// First index at or after i holding '"', '\\', a control character or a non-ASCII byte. Long
// pasted texts are almost entirely plain bytes, so this loop carries the decoder's speed.
std::size_t skip_plain_string_bytes(const char* s, std::size_t n, std::size_t i) {
#if defined(__SSE2__) && !defined(INKPRESS_PORTABLE_SCAN)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  // Signed comparison: bytes >= 0x80 are negative, so one test catches them with controls.
  auto special = [&](const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_cmplt_epi8(v, space));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  };
  while (i + 32 <= n) {
    const unsigned low = special(s + i);
    const unsigned high = special(s + i + 16);
    if (low | high) return i + static_cast<std::size_t>(__builtin_ctz(low | (high << 16)));
    i += 32;
  }
  while (i + 16 <= n) {
    if (const unsigned mask = special(s + i))
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    i += 16;
  }
#else
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  while (i + 8 <= n) {
    std::uint64_t w;
    std::memcpy(&w, s + i, 8);
    const std::uint64_t hits = has_zero(w ^ (kOnes * '"')) | has_zero(w ^ (kOnes * '\\')) |
                               ((w - kOnes * 0x20) & ~w & kHigh) | (w & kHigh);
    if (hits) break;
    i += 8;
  }
#endif
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return i;
  }
  return n;
}

// Length of the well-formed UTF-8 sequence whose lead byte (>= 0x80) is at i, or 0.
std::size_t utf8_sequence_length(const char* s, std::size_t n, std::size_t i) {
  return common::utf8::sequence_length({s, n}, i);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at p, or -1.
int four_hex_digits(const char* p) {
  int value = 0;
  for (int k = 0; k < 4; ++k) {
    const int digit = hex_value(p[k]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// ---------------------------------------------------------------------------------------------
// Strings (syntax check)

struct StringScan {
  std::size_t end = 0;
  std::optional<SyntaxFault> fault;
};

StringScan string_fault(SyntaxError error, std::size_t at) {
  return StringScan{at, SyntaxFault{error, at}};
}

// The escape whose backslash stands just before i. On success i is moved past it.
std::optional<SyntaxFault> check_escape(const char* s, std::size_t n, std::size_t& i) {
  if (i == n) return SyntaxFault{SyntaxError::EofWhileParsingString, n};
  const char kind = s[i++];
  switch (kind) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return std::nullopt;
    case 'u':
      break;
    default:
      return SyntaxFault{SyntaxError::InvalidEscape, i};
  }
  auto read_hex = [&](int& value) -> std::optional<SyntaxFault> {
    if (n - i < 4) return SyntaxFault{SyntaxError::EofWhileParsingString, n};
    value = four_hex_digits(s + i);
    i += 4;
    if (value < 0) return SyntaxFault{SyntaxError::InvalidEscape, i};
    return std::nullopt;
  };
  int unit = 0;
  if (auto fault = read_hex(unit)) return fault;
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    return SyntaxFault{SyntaxError::LoneLeadingSurrogateInHexEscape, i};
  }
  if (unit < 0xD800 || unit > 0xDBFF) return std::nullopt;
  // A leading surrogate must be followed at once by an escaped trailing one.
  for (const char expected : {'\\', 'u'}) {
    if (i == n) return SyntaxFault{SyntaxError::EofWhileParsingString, n};
    if (s[i++] != expected) return SyntaxFault{SyntaxError::UnexpectedEndOfHexEscape, i};
  }
  int trailing = 0;
  if (auto fault = read_hex(trailing)) return fault;
  if (trailing < 0xDC00 || trailing > 0xDFFF) {
    return SyntaxFault{SyntaxError::LoneLeadingSurrogateInHexEscape, i};
  }
  return std::nullopt;
}

// The string whose content starts at i (just after the opening quote).
StringScan check_string(const char* s, std::size_t n, std::size_t i) {
  bool malformed_utf8 = false;
  for (;;) {
    i = skip_plain_string_bytes(s, n, i);
    if (i == n) return string_fault(SyntaxError::EofWhileParsingString, n);
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      ++i;
      // Like a reader of raw bytes, the text is judged once the string is complete.
      if (malformed_utf8) return string_fault(SyntaxError::InvalidUnicodeCodePoint, i);
      return StringScan{i, std::nullopt};
    }
    if (c == '\\') {
      ++i;
      if (auto fault = check_escape(s, n, i)) return StringScan{fault->at, fault};
      continue;
    }
    if (c < 0x20) return string_fault(SyntaxError::ControlCharacterWhileParsingString, i + 1);
    const std::size_t length = utf8_sequence_length(s, n, i);
    if (length == 0) {
      malformed_utf8 = true;
      ++i;
    } else {
      i += length;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Numbers

const std::array<double, 309>& powers_of_ten() {
  static const std::array<double, 309> table = [] {
    std::array<double, 309> t{};
    for (int k = 0; k < 309; ++k) {
      const std::string literal = "1e" + std::to_string(k);
      t[static_cast<std::size_t>(k)] = std::strtod(literal.c_str(), nullptr);
    }
    return t;
  }();
  return table;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Would v * 10 + digit exceed limit?
template <class T>
bool overflows(T v, T digit, T limit) {
  return v >= limit / 10 && (v > limit / 10 || digit > limit % 10);
}

class NumberReader {
 public:
  NumberReader(std::string_view text, std::size_t pos)
      : s_(text.data()), n_(text.size()), i_(pos) {}

  NumberScan read() {
    if (s_[i_] == '-') {
      positive_ = false;
      ++i_;
    }
    if (i_ == n_) return fault(SyntaxError::EofWhileParsingValue, i_);
    const char first = s_[i_++];
    if (first == '0') {
      if (i_ < n_ && is_digit(s_[i_])) return fault(SyntaxError::InvalidNumber, i_ + 1);
      return after_integer(0);
    }
    if (!is_digit(first)) return fault(SyntaxError::InvalidNumber, i_);
    std::uint64_t significand = static_cast<std::uint64_t>(first - '0');
    while (i_ < n_ && is_digit(s_[i_])) {
      const auto digit = static_cast<std::uint64_t>(s_[i_] - '0');
      if (overflows<std::uint64_t>(significand, digit, UINT64_MAX))
        return long_integer(significand);
      ++i_;
      significand = significand * 10 + digit;
    }
    return after_integer(significand);
  }

 private:
  NumberScan fault(SyntaxError error, std::size_t at) {
    NumberScan scan;
    scan.end = at;
    scan.fault = SyntaxFault{error, std::min(at, n_)};
    return scan;
  }

  NumberScan done(Number value) {
    NumberScan scan;
    scan.end = i_;
    scan.value = value;
    return scan;
  }

  NumberScan done_float(double f) {
    Number value;
    value.kind = Number::Kind::F64;
    value.f64 = positive_ ? f : -f;
    return done(value);
  }

  char peek() const { return i_ < n_ ? s_[i_] : '\0'; }

  NumberScan after_integer(std::uint64_t significand) {
    const char next = peek();
    if (next == '.') return decimal(significand, 0);
    if (next == 'e' || next == 'E') return exponent(significand, 0);
    Number value;
    if (positive_) {
      value.kind = Number::Kind::U64;
      value.u64 = significand;
      return done(value);
    }
    // -0 and magnitudes beyond the signed range are floating point.
    if (significand == 0 || significand > (std::uint64_t{1} << 63)) {
      return done_float(static_cast<double>(significand));
    }
    value.kind = Number::Kind::I64;
    value.i64 = static_cast<std::int64_t>(0 - significand);
    return done(value);
  }

  NumberScan long_integer(std::uint64_t significand) {
    std::int64_t exponent_value = 0;
    for (;;) {
      const char next = peek();
      if (is_digit(next)) {
        ++i_;
        ++exponent_value;
      } else if (next == '.') {
        return decimal(significand, exponent_value);
      } else if (next == 'e' || next == 'E') {
        return exponent(significand, exponent_value);
      } else {
        return from_parts(significand, exponent_value);
      }
    }
  }

  NumberScan decimal(std::uint64_t significand, std::int64_t exponent_before_point) {
    ++i_;  // '.'
    std::int64_t exponent_after_point = 0;
    while (is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(s_[i_] - '0');
      if (overflows<std::uint64_t>(significand, digit, UINT64_MAX)) {
        // Further digits cannot change a double; skip them.
        while (is_digit(peek())) ++i_;
        const std::int64_t e = exponent_before_point + exponent_after_point;
        const char next = peek();
        if (next == 'e' || next == 'E') return exponent(significand, e);
        return from_parts(significand, e);
      }
      ++i_;
      significand = significand * 10 + digit;
      --exponent_after_point;
    }
    if (exponent_after_point == 0) {
      if (i_ < n_) return fault(SyntaxError::InvalidNumber, i_ + 1);
      return fault(SyntaxError::EofWhileParsingValue, n_);
    }
    const std::int64_t e = exponent_before_point + exponent_after_point;
    const char next = peek();
    if (next == 'e' || next == 'E') return exponent(significand, e);
    return from_parts(significand, e);
  }

  NumberScan exponent(std::uint64_t significand, std::int64_t starting_exponent) {
    ++i_;  // 'e' or 'E'
    bool positive_exponent = true;
    if (peek() == '+') {
      ++i_;
    } else if (peek() == '-') {
      ++i_;
      positive_exponent = false;
    }
    if (i_ == n_) return fault(SyntaxError::EofWhileParsingValue, n_);
    const char first = s_[i_++];
    if (!is_digit(first)) return fault(SyntaxError::InvalidNumber, i_);
    std::int32_t value = first - '0';
    while (is_digit(peek())) {
      const std::int32_t digit = s_[i_] - '0';
      ++i_;
      if (overflows<std::int32_t>(value, digit, INT32_MAX)) {
        if (significand != 0 && positive_exponent) return fault(SyntaxError::NumberOutOfRange, i_);
        while (is_digit(peek())) ++i_;
        return done_float(0.0);
      }
      value = value * 10 + digit;
    }
    const std::int64_t e =
        positive_exponent ? starting_exponent + value : starting_exponent - value;
    return from_parts(significand, e);
  }

  NumberScan from_parts(std::uint64_t significand, std::int64_t exponent_value) {
    const auto& powers = powers_of_ten();
    double f = static_cast<double>(significand);
    for (;;) {
      const std::int64_t magnitude = exponent_value < 0 ? -exponent_value : exponent_value;
      if (magnitude < static_cast<std::int64_t>(powers.size())) {
        const double power = powers[static_cast<std::size_t>(magnitude)];
        if (exponent_value >= 0) {
          f *= power;
          if (std::isinf(f)) return fault(SyntaxError::NumberOutOfRange, i_);
        } else {
          f /= power;
        }
        break;
      }
      if (f == 0.0) break;
      if (exponent_value >= 0) return fault(SyntaxError::NumberOutOfRange, i_);
      f /= 1e308;
      exponent_value += 308;
    }
    return done_float(f);
  }

  const char* s_;
  std::size_t n_;
  std::size_t i_;
  bool positive_ = true;
};

// ---------------------------------------------------------------------------------------------
// Whole value (syntax check)

class SyntaxChecker {
 public:
  SyntaxChecker(std::string_view text, StringEnds* ends)
      : text_(text), s_(text.data()), n_(text.size()), ends_(ends) {}

  std::optional<SyntaxFault> run() {
    State state = State::Value;
    for (;;) {
      std::optional<SyntaxFault> fault;
      switch (state) {
        case State::Value:
          fault = value(state);
          break;
        case State::Key:
          fault = key(state);
          break;
        case State::AfterValue:
          if (depth_ == 0) return end_of_text();
          fault = stack_[depth_ - 1] == Frame::Array ? after_element(state) : after_member(state);
          break;
      }
      if (fault) return fault;
    }
  }

 private:
  enum class State { Value, Key, AfterValue };
  enum class Frame : std::uint8_t { Array, Object };

  SyntaxFault at_peek(SyntaxError error) const { return {error, std::min(i_ + 1, n_)}; }
  void skip_white_space() {
    while (i_ < n_ && is_white_space(s_[i_])) ++i_;
  }

  std::optional<SyntaxFault> value(State& next) {
    skip_white_space();
    if (i_ == n_) return at_peek(SyntaxError::EofWhileParsingValue);
    next = State::AfterValue;
    const char c = s_[i_];
    switch (c) {
      case '"':
        return string();
      case '[':
        return open(Frame::Array, next);
      case '{':
        return open(Frame::Object, next);
      case 'n':
        return ident("ull");
      case 't':
        return ident("rue");
      case 'f':
        return ident("alse");
      default:
        break;
    }
    if (c == '-' || is_digit(c)) {
      const NumberScan scan = NumberReader(text_, i_).read();
      i_ = scan.end;
      return scan.fault;
    }
    return at_peek(SyntaxError::ExpectedSomeValue);
  }

  std::optional<SyntaxFault> ident(std::string_view rest) {
    ++i_;
    for (const char expected : rest) {
      if (i_ == n_) return SyntaxFault{SyntaxError::EofWhileParsingValue, n_};
      if (s_[i_++] != expected) return SyntaxFault{SyntaxError::ExpectedSomeIdent, i_};
    }
    return std::nullopt;
  }

  std::optional<SyntaxFault> open(Frame frame, State& next) {
    if (depth_ + 1 >= kNestingLimit) return at_peek(SyntaxError::RecursionLimitExceeded);
    stack_[depth_++] = frame;
    ++i_;
    skip_white_space();
    const char close = frame == Frame::Array ? ']' : '}';
    if (i_ == n_) {
      return at_peek(frame == Frame::Array ? SyntaxError::EofWhileParsingList
                                           : SyntaxError::EofWhileParsingObject);
    }
    if (s_[i_] == close) {
      ++i_;
      --depth_;
      next = State::AfterValue;
      return std::nullopt;
    }
    if (frame == Frame::Array) {
      next = State::Value;
      return std::nullopt;
    }
    if (s_[i_] != '"') return at_peek(SyntaxError::KeyMustBeAString);
    next = State::Key;
    return std::nullopt;
  }

  // At an opening quote.
  std::optional<SyntaxFault> string() {
    const std::size_t pos = i_ + 1;
    const StringScan scan = check_string(s_, n_, pos);
    i_ = scan.end;
    if (!scan.fault && ends_ && scan.end - pos > StringEnds::kMinLength) ends_->note(pos, scan.end);
    return scan.fault;
  }

  // At the opening quote of a member name.
  std::optional<SyntaxFault> key(State& next) {
    if (auto fault = string()) return fault;
    skip_white_space();
    if (i_ == n_) return at_peek(SyntaxError::EofWhileParsingObject);
    if (s_[i_] != ':') return at_peek(SyntaxError::ExpectedColon);
    ++i_;
    next = State::Value;
    return std::nullopt;
  }

  std::optional<SyntaxFault> after_element(State& next) {
    skip_white_space();
    if (i_ == n_) return at_peek(SyntaxError::EofWhileParsingList);
    if (s_[i_] == ']') {
      ++i_;
      --depth_;
      return std::nullopt;
    }
    if (s_[i_] != ',') return at_peek(SyntaxError::ExpectedListCommaOrEnd);
    ++i_;
    skip_white_space();
    if (i_ == n_) return at_peek(SyntaxError::EofWhileParsingValue);
    if (s_[i_] == ']') return at_peek(SyntaxError::TrailingComma);
    next = State::Value;
    return std::nullopt;
  }

  std::optional<SyntaxFault> after_member(State& next) {
    skip_white_space();
    if (i_ == n_) return at_peek(SyntaxError::EofWhileParsingObject);
    if (s_[i_] == '}') {
      ++i_;
      --depth_;
      return std::nullopt;
    }
    if (s_[i_] != ',') return at_peek(SyntaxError::ExpectedObjectCommaOrEnd);
    ++i_;
    skip_white_space();
    if (i_ == n_) return at_peek(SyntaxError::EofWhileParsingValue);
    if (s_[i_] == '}') return at_peek(SyntaxError::TrailingComma);
    if (s_[i_] != '"') return at_peek(SyntaxError::KeyMustBeAString);
    next = State::Key;
    return std::nullopt;
  }

  std::optional<SyntaxFault> end_of_text() {
    skip_white_space();
    if (i_ != n_) return at_peek(SyntaxError::TrailingCharacters);
    return std::nullopt;
  }

  std::string_view text_;
  const char* s_;
  std::size_t n_;
  std::size_t i_ = 0;
  StringEnds* ends_;
  std::array<Frame, kNestingLimit> stack_{};
  int depth_ = 0;
};

// The shortest decimal digits that read back as the same double: value = digits * 10^exponent,
// digits without leading or trailing zeros. printf rounds correctly at every precision, so the
// first precision whose text reads back is the shortest length; at the edge of a power of two the
// nearest text of that length may miss while a neighbour one unit away still reads back.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

bool reads_back_as(std::uint64_t significand, int exponent, double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(significand),
                exponent);
  return std::strtod(text, nullptr) == value;
}

DecimalDigits shortest_digits(double magnitude) {
  char text[48];
  std::uint64_t significand = 0;
  int exponent = 0;
  for (int precision = 0; precision <= 16; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, magnitude);
    const char* e = std::strchr(text, 'e');
    significand = 0;
    for (const char* c = text; c != e; ++c) {
      if (is_digit(*c)) significand = significand * 10 + static_cast<std::uint64_t>(*c - '0');
    }
    exponent = std::atoi(e + 1) - precision;
    if (reads_back_as(significand, exponent, magnitude)) break;
    if (reads_back_as(significand + 1, exponent, magnitude)) {
      ++significand;
      break;
    }
    if (significand > 1 && reads_back_as(significand - 1, exponent, magnitude)) {
      --significand;
      break;
    }
  }
  while (significand % 10 == 0) {
    significand /= 10;
    ++exponent;
  }
  return DecimalDigits{std::to_string(significand), exponent};
}

// Plain decimal notation, never an exponent, with ".0" when nothing follows the point:
// "100.0", "18446744073709552000.0", "0.000001", "-0.0".
std::string format_float(double f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
  std::string out = std::signbit(f) ? "-" : "";
  if (f == 0.0) return out + "0.0";
  const auto [digits, exponent] = shortest_digits(std::fabs(f));
  const int length = static_cast<int>(digits.size());
  if (exponent >= 0) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent), '0');
    out += ".0";
  } else if (length + exponent > 0) {
    const auto point = static_cast<std::size_t>(length + exponent);
    out += digits.substr(0, point);
    out += '.';
    out += digits.substr(point);
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-(length + exponent)), '0');
    out += digits;
  }
  return out;
}

}  // namespace

std::size_t StringEnds::find(std::size_t pos) const {
  const auto it =
      std::lower_bound(ends_.begin(), ends_.end(), std::pair<std::size_t, std::size_t>{pos, 0});
  return it != ends_.end() && it->first == pos ? it->second : 0;
}

std::optional<SyntaxFault> check_syntax(std::string_view text, StringEnds* ends) {
  return SyntaxChecker(text, ends).run();
}

NumberScan scan_number(std::string_view text, std::size_t pos) {
  return NumberReader(text, pos).read();
}

std::size_t skip_white_space(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_white_space(text[pos])) ++pos;
  return pos;
}

std::size_t string_end(std::string_view text, std::size_t pos, const StringEnds* ends) {
  if (ends) {
    if (const std::size_t noted = ends->find(pos)) return noted;
  }
  const char* s = text.data();
  const std::size_t n = text.size();
  std::size_t from = pos;
  while (from < n) {
    const void* hit = std::memchr(s + from, '"', n - from);
    if (!hit) break;
    const auto quote = static_cast<std::size_t>(static_cast<const char*>(hit) - s);
    std::size_t run_start = quote;
    while (run_start > from && s[run_start - 1] == '\\') --run_start;
    if ((quote - run_start) % 2 == 0) return quote + 1;
    from = quote + 1;
  }
  return n;
}

std::size_t value_end(std::string_view text, std::size_t pos, const StringEnds* ends) {
  const std::size_t n = text.size();
  if (pos >= n) return n;
  const char c = text[pos];
  if (c == '"') return string_end(text, pos + 1, ends);
  if (c == 'n' || c == 't') return std::min(pos + 4, n);
  if (c == 'f') return std::min(pos + 5, n);
  if (c == '[' || c == '{') {
    std::size_t depth = 0;
    std::size_t i = pos;
    while (i < n) {
      const char b = text[i];
      if (b == '"') {
        i = string_end(text, i + 1, ends);
        continue;
      }
      if (b == '[' || b == '{') {
        ++depth;
      } else if ((b == ']' || b == '}') && --depth == 0) {
        return i + 1;
      }
      ++i;
    }
    return n;
  }
  std::size_t i = pos;
  while (i < n && (is_digit(text[i]) || text[i] == '-' || text[i] == '+' || text[i] == '.' ||
                   text[i] == 'e' || text[i] == 'E')) {
    ++i;
  }
  return i;
}

void decode_string(std::string_view text, std::size_t pos, std::size_t end, std::string& out) {
  const char* s = text.data();
  const std::size_t stop = end - 1;  // the closing quote
  const void* first_escape = std::memchr(s + pos, '\\', stop - pos);
  out.clear();
  common::reserve_large(out, stop - pos);
  if (!first_escape) {
    out.assign(s + pos, stop - pos);
    return;
  }
  std::size_t i = pos;
  while (i < stop) {
    const void* hit = std::memchr(s + i, '\\', stop - i);
    const std::size_t backslash =
        hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s) : stop;
    out.append(s + i, backslash - i);
    if (backslash + 1 >= stop) break;
    i = backslash + 2;
    switch (s[backslash + 1]) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        if (stop - i < 4) return;
        auto unit = static_cast<std::uint32_t>(four_hex_digits(s + i));
        i += 4;
        if (unit >= 0xD800 && unit <= 0xDBFF && stop - i >= 6) {
          const auto trailing = static_cast<std::uint32_t>(four_hex_digits(s + i + 2));
          unit = 0x10000 + ((unit - 0xD800) << 10) + (trailing - 0xDC00);
          i += 6;
        }
        common::utf8::append(out, unit);
        break;
      }
      default:  // '"', '\\', '/'
        out += s[backslash + 1];
    }
  }
}

std::string describe_number(const Number& number) {
  switch (number.kind) {
    case Number::Kind::U64:
      return "integer `" + std::to_string(number.u64) + "`";
    case Number::Kind::I64:
      return "integer `" + std::to_string(number.i64) + "`";
    case Number::Kind::F64:
      break;
  }
  return "floating point `" + format_float(number.f64) + "`";
}

std::string quote_for_message(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::uint32_t control = 0x100;  // none
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      control = c;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      control = static_cast<unsigned char>(text[++i]);  // U+0080..U+009F
    }
    if (control == 0x100) {
      out += static_cast<char>(c);
      continue;
    }
    out += "\\u{";
    if (control >= 0x10) out += kHex[control >> 4];
    out += kHex[control & 0xF];
    out += '}';
  }
  out += '"';
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  return common::utf8::is_valid(bytes);
}

}  // namespace inkpress::json
