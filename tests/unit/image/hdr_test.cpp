// High-dynamic-range sources map to 8 bits by clamping linear values to [0, 1] and scaling,
// with no tone curve. The inputs are written here: Radiance by hand, OpenEXR by its library.
#include <gtest/gtest.h>

#include <ImfRgbaFile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/image/decode.h"

namespace image {
namespace {

// Linear inputs and the 8-bit values they must give.
const float kValues[] = {0.0f, 0.25f, 0.5f, 1.0f, 4.0f, -2.0f};
const std::uint8_t kExpected[] = {0, 64, 128, 255, 255, 0};

// A flat (not run-length encoded) Radiance file, one row, each pixel grey kValues[i] except
// negatives, which Radiance cannot hold and are written as zero.
std::vector<std::uint8_t> radiance_row() {
  std::string text = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 6\n";
  std::vector<std::uint8_t> data(text.begin(), text.end());
  for (float v : kValues) {
    if (v <= 0) {
      data.insert(data.end(), {0, 0, 0, 0});
      continue;
    }
    int exponent = 0;
    const float mantissa = std::frexp(v, &exponent);  // v = mantissa * 2^exponent, [0.5, 1)
    const auto m = static_cast<std::uint8_t>(mantissa * 256.0f);
    data.insert(data.end(), {m, m, m, static_cast<std::uint8_t>(exponent + 128)});
  }
  return data;
}

TEST(HighDynamicRange, RadianceClampsAndScalesWithoutToneCurve) {
  auto result = decode_to_rgba(radiance_row());
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_EQ(result.value().width, 6u);
  ASSERT_EQ(result.value().height, 1u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const std::uint8_t* px = &result.value().pixels[i * 4];
    EXPECT_NEAR(px[0], kExpected[i], 1);
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[0], px[2]);
    EXPECT_EQ(px[3], 255);
  }
}

std::vector<std::uint8_t> write_exr(int width, int height, const std::vector<Imf::Rgba>& pixels,
                                    Imf::RgbaChannels channels, int origin_x = 0) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("image_hdr_test_" + std::to_string(::getpid()) + ".exr");
  {
    const Imath::Box2i window({origin_x, -3}, {origin_x + width - 1, -3 + height - 1});
    Imf::RgbaOutputFile file(path.c_str(), window, window, channels);
    file.setFrameBuffer(pixels.data() - origin_x + 3 * width, 1, width);
    file.writePixels(height);
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(path);
  return data;
}

TEST(HighDynamicRange, OpenExrClampsEveryChannelIncludingAlpha) {
  std::vector<Imf::Rgba> pixels;
  for (float v : kValues) pixels.emplace_back(v, 1.0f - v, 0.5f, v);
  // A data window that does not start at the origin must still come out whole.
  auto result = decode_to_rgba(write_exr(3, 2, pixels, Imf::WRITE_RGBA, -7));
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_EQ(result.value().width, 3u);
  ASSERT_EQ(result.value().height, 2u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const std::uint8_t* px = &result.value().pixels[i * 4];
    const float inverse = 1.0f - kValues[i];
    const std::uint8_t green = inverse <= 0 ? 0 : inverse >= 1 ? 255 : std::lround(inverse * 255);
    EXPECT_EQ(px[0], kExpected[i]);
    EXPECT_EQ(px[1], green);
    EXPECT_EQ(px[2], 128);
    EXPECT_EQ(px[3], kExpected[i]);
  }
}

TEST(HighDynamicRange, OpenExrWithoutAlphaIsOpaque) {
  std::vector<Imf::Rgba> pixels(4, Imf::Rgba(0.5f, 0.5f, 0.5f, 0.0f));
  auto result = decode_to_rgba(write_exr(2, 2, pixels, Imf::WRITE_RGB));
  ASSERT_TRUE(result.ok()) << result.error();
  for (std::size_t i = 3; i < result.value().pixels.size(); i += 4) {
    EXPECT_EQ(result.value().pixels[i], 255);
  }
}

TEST(HighDynamicRange, OpenExrTruncatedGivesAnError) {
  std::vector<Imf::Rgba> pixels(64 * 64, Imf::Rgba(0.5f, 0.5f, 0.5f, 1.0f));
  auto data = write_exr(64, 64, pixels, Imf::WRITE_RGBA);
  data.resize(data.size() / 2);
  auto result = decode_to_rgba(data);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().rfind("OpenEXR: ", 0), 0u) << result.error();
}

}  // namespace
}  // namespace image
