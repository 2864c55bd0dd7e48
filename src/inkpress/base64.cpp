#include "inkpress/base64.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

namespace inkpress {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint32_t kInvalid = 0x01000000;

// One table per position in a group of four: each holds the symbol's 6 bits already shifted
// to where they land in the 3 output bytes (first byte lowest), or kInvalid, so a group is
// decoded and validated by four loads and three ORs.
using Table = std::array<std::uint32_t, 256>;

constexpr Table make_table(int position) {
  Table table{};
  for (auto& entry : table) entry = kInvalid;
  for (std::uint32_t v = 0; v < 64; ++v) {
    const auto c = static_cast<unsigned char>(kAlphabet[v]);
    switch (position) {
      case 0:
        table[c] = v << 2;
        break;
      case 1:
        table[c] = (v >> 4) | ((v & 0xF) << 12);
        break;
      case 2:
        table[c] = ((v >> 2) << 8) | ((v & 0x3) << 22);
        break;
      default:
        table[c] = v << 16;
        break;
    }
  }
  return table;
}

constexpr Table kD0 = make_table(0), kD1 = make_table(1), kD2 = make_table(2), kD3 = make_table(3);

bool in_alphabet(unsigned char c) {
  return kD3[c] != kInvalid;
}
std::uint32_t symbol_value(unsigned char c) {
  return kD3[c] >> 16;
}

std::string invalid_symbol(unsigned char byte, std::size_t offset) {
  return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

std::uint32_t decode_group(const unsigned char* p) {
  return kD0[p[0]] | kD1[p[1]] | kD2[p[2]] | kD3[p[3]];
}

void store3(std::uint8_t* out, std::uint32_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &word, 4);  // the fourth byte is overwritten by the next group
  } else {
    out[0] = static_cast<std::uint8_t>(word);
    out[1] = static_cast<std::uint8_t>(word >> 8);
    out[2] = static_cast<std::uint8_t>(word >> 16);
  }
}

// Decodes the complete groups before the last one into out; the error names the first bad
// byte.
MaybeError decode_prefix(const unsigned char* in, std::size_t groups, std::uint8_t* out) {
  std::size_t g = 0;
  for (; g + 2 <= groups; g += 2) {
    const std::uint32_t a = decode_group(in + 4 * g);
    const std::uint32_t b = decode_group(in + 4 * g + 4);
    if ((a | b) >= kInvalid) break;
    store3(out + 3 * g, a);
    store3(out + 3 * g + 3, b);
  }
  for (; g < groups; ++g) {
    const std::uint32_t a = decode_group(in + 4 * g);
    if (a >= kInvalid) {
      for (std::size_t i = 4 * g;; ++i) {
        if (!in_alphabet(in[i])) return invalid_symbol(in[i], i);
      }
    }
    store3(out + 3 * g, a);
  }
  return std::nullopt;
}

struct LastGroup {
  std::size_t start = 0;
  std::size_t length = 0;
  std::size_t symbols = 0;
  std::uint32_t values[4] = {0, 0, 0, 0};
};

// Checks the last group byte by byte: no "=" in its first two places, nothing after an "=".
MaybeError scan_last_group(const unsigned char* in, LastGroup& group) {
  std::size_t first_pad = 0;
  bool padded = false;
  for (std::size_t k = 0; k < group.length; ++k) {
    const unsigned char c = in[group.start + k];
    if (c == '=') {
      if (k < 2) return invalid_symbol('=', group.start + k);
      if (!padded) first_pad = k;
      padded = true;
      continue;
    }
    if (padded) return invalid_symbol('=', group.start + first_pad);
    if (!in_alphabet(c)) return invalid_symbol(c, group.start + k);
    group.values[group.symbols++] = symbol_value(c);
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  if (length == 0) return std::vector<std::uint8_t>{};
  const std::size_t rest = length % 4;
  if (rest == 1 && in[length - 1] != '=' && !in_alphabet(in[length - 1])) {
    return fail(invalid_symbol(in[length - 1], length - 1));
  }

  LastGroup last;
  last.length = rest == 0 ? 4 : rest;
  last.start = length - last.length;
  const std::size_t prefix_groups = last.start / 4;
  // Sized for the most the last group can add; trimmed at the end.
  std::vector<std::uint8_t> out(prefix_groups * 3 + 3);
  if (auto error = decode_prefix(in, prefix_groups, out.data())) return fail(std::move(*error));
  if (auto error = scan_last_group(in, last)) return fail(std::move(*error));

  if (last.symbols < 2) {
    return fail("Invalid input length: " + std::to_string(last.start + last.symbols));
  }
  if (last.length % 4 != 0) return fail("Invalid padding");
  // 2 symbols carry 1 byte (4 bits spare), 3 carry 2 bytes (2 bits spare).
  const std::size_t bytes = last.symbols - 1;
  const std::uint32_t spare_mask = last.symbols == 2 ? 0xF : last.symbols == 3 ? 0x3 : 0;
  if (last.values[last.symbols - 1] & spare_mask) {
    const std::size_t offset = last.start + last.symbols - 1;
    return fail("Invalid last symbol " + std::to_string(in[offset]) + ", offset " +
                std::to_string(offset) + ".");
  }
  const std::uint32_t bits =
      (last.values[0] << 18) | (last.values[1] << 12) | (last.values[2] << 6) | last.values[3];
  std::uint8_t* tail = out.data() + prefix_groups * 3;
  for (std::size_t i = 0; i < bytes; ++i) tail[i] = static_cast<std::uint8_t>(bits >> (16 - 8 * i));
  out.resize(prefix_groups * 3 + bytes);
  return out;
}

}  // namespace inkpress
