#include "inkpress/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace inkpress {
namespace {

std::string encode(const std::vector<std::uint8_t>& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = bytes[i] << 16;
    if (n > 1) v |= bytes[i + 1] << 8;
    if (n > 2) v |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(Base64, DecodesEveryLengthAndByteValue) {
  std::mt19937 random(7);
  // Lengths around the two-group fast path and its tail, all byte values included.
  for (std::size_t length = 0; length < 70; ++length) {
    SCOPED_TRACE(length);
    std::vector<std::uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    auto decoded = base64_decode(encode(bytes));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value(), bytes);
  }
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  auto decoded = base64_decode(encode(all));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value(), all);
}

TEST(Base64, KnownVectors) {
  const struct {
    std::string_view text, bytes;
  } cases[] = {{"", ""},
               {"Zg==", "f"},
               {"Zm8=", "fo"},
               {"Zm9v", "foo"},
               {"Zm9vYg==", "foob"},
               {"Zm9vYmE=", "fooba"},
               {"Zm9vYmFy", "foobar"},
               {"+/+/", "\xfb\xff\xbf"}};
  for (const auto& c : cases) {
    auto decoded = base64_decode(c.text);
    ASSERT_TRUE(decoded.ok()) << c.text << ": " << decoded.error();
    EXPECT_EQ(as_text(decoded.value()), c.bytes) << c.text;
  }
}

TEST(Base64, ErrorsComeInTheirOrder) {
  const struct {
    std::string_view text, error;
  } cases[] = {
      // A lone trailing byte outside the alphabet is named before anything else.
      {"QU*D*", "Invalid symbol 42, offset 4."},
      {"QUJD*", "Invalid symbol 42, offset 4."},
      // Complete groups before the last: the first byte outside the alphabet, "=" included.
      {"*UJDQ", "Invalid symbol 42, offset 0."},
      {"QUJD\nQUJD", "Invalid symbol 10, offset 4."},
      {"QUJD QUJD", "Invalid symbol 32, offset 4."},
      {"QQ==QUJD", "Invalid symbol 61, offset 2."},
      {"data:image/png;base64,iVBORw==", "Invalid symbol 58, offset 4."},
      {"QUJ\xC3QUJD", "Invalid symbol 195, offset 3."},
      // The last group, byte by byte.
      {"QUJD=", "Invalid symbol 61, offset 4."},
      {"=QUJ", "Invalid symbol 61, offset 0."},
      {"Q===", "Invalid symbol 61, offset 1."},
      {"QUJDQ=", "Invalid symbol 61, offset 5."},
      {"QUJD====", "Invalid symbol 61, offset 4."},
      {"QQ=A", "Invalid symbol 61, offset 2."},
      {"QQ=*", "Invalid symbol 61, offset 2."},
      {"QUJDQUJ ", "Invalid symbol 32, offset 7."},
      {"QUJDQ\x80", "Invalid symbol 128, offset 5."},
      {"QUJDQUJD\r\n", "Invalid symbol 13, offset 8."},
      // Then length, padding and the spare bits of the last symbol.
      {"Q", "Invalid input length: 1"},
      {"QUJDQ", "Invalid input length: 5"},
      {"QQ", "Invalid padding"},
      {"QUI", "Invalid padding"},
      {"QQ=", "Invalid padding"},
      {"QR=", "Invalid padding"},
      {"QR==", "Invalid last symbol 82, offset 1."},
      {"QUJ=", "Invalid last symbol 74, offset 2."},
      {"QUJDQUJ=", "Invalid last symbol 74, offset 6."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    auto decoded = base64_decode(c.text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), c.error);
  }
}

TEST(Base64, BadByteIsFoundAnywhereInALongPrefix) {
  const std::string good = encode(std::vector<std::uint8_t>(300, 0xAB));
  for (std::size_t offset : {0u, 5u, 8u, 13u, 200u, 395u}) {
    std::string text = good;
    text[offset] = '-';
    auto decoded = base64_decode(text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), "Invalid symbol 45, offset " + std::to_string(offset) + ".");
  }
}

}  // namespace
}  // namespace inkpress
