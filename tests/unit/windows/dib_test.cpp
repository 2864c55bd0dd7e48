#include "common/windows/dib.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using common::windows::kBitmapV5HeaderBytes;
using common::windows::make_dibv5;

std::uint32_t u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t u16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

TEST(MakeDibV5, HeaderDescribes32BitBottomUpBitfieldsInSrgb) {
  common::RgbaImage image{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 0)};
  const std::string dib = make_dibv5(image);
  ASSERT_EQ(dib.size(), kBitmapV5HeaderBytes + 3 * 2 * 4);
  EXPECT_EQ(u32(dib, 0), 124u);          // bV5Size
  EXPECT_EQ(u32(dib, 4), 3u);            // width
  EXPECT_EQ(u32(dib, 8), 2u);            // positive height: bottom-up
  EXPECT_EQ(u16(dib, 12), 1u);           // planes
  EXPECT_EQ(u16(dib, 14), 32u);          // bits per pixel
  EXPECT_EQ(u32(dib, 16), 3u);           // BI_BITFIELDS
  EXPECT_EQ(u32(dib, 20), 24u);          // image size
  EXPECT_EQ(u32(dib, 40), 0x00FF0000u);  // red mask
  EXPECT_EQ(u32(dib, 44), 0x0000FF00u);  // green
  EXPECT_EQ(u32(dib, 48), 0x000000FFu);  // blue
  EXPECT_EQ(u32(dib, 52), 0xFF000000u);  // alpha
  EXPECT_EQ(u32(dib, 56), 0x73524742u);  // LCS_sRGB
  EXPECT_EQ(u32(dib, 108), 4u);          // LCS_GM_IMAGES
}

TEST(MakeDibV5, RowsComeBottomFirstAsBlueGreenRedAlpha) {
  // Row 0: (1,2,3,4) (5,6,7,8); row 1: (9,10,11,12) (13,14,15,16).
  common::RgbaImage image{2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  const std::string dib = make_dibv5(image);
  const std::string pixels = dib.substr(kBitmapV5HeaderBytes);
  EXPECT_EQ(pixels, std::string({11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}));
}

}  // namespace
