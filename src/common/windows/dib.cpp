#include "common/windows/dib.h"

#include <cstdint>

namespace common::windows {
namespace {

// The published values of the header fields written here (wingdi.h).
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kLcsSrgb = 0x73524742;  // 'sRGB'
constexpr std::uint32_t kLcsGmImages = 4;

void put32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put16(std::string& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

}  // namespace

std::string make_dibv5(const RgbaImage& image) {
  const std::size_t row = std::size_t{image.width} * 4;
  const std::size_t pixels = row * image.height;
  std::string out(kBitmapV5HeaderBytes + pixels, '\0');
  put32(out, 0, kBitmapV5HeaderBytes);
  put32(out, 4, image.width);
  put32(out, 8, image.height);  // positive: bottom-up rows
  put16(out, 12, 1);            // planes
  put16(out, 14, 32);           // bits per pixel
  put32(out, 16, kBiBitfields);
  put32(out, 20, static_cast<std::uint32_t>(pixels));
  put32(out, 40, 0x00FF0000);  // red mask
  put32(out, 44, 0x0000FF00);  // green
  put32(out, 48, 0x000000FF);  // blue
  put32(out, 52, 0xFF000000);  // alpha
  put32(out, 56, kLcsSrgb);
  put32(out, 108, kLcsGmImages);
  char* dest = out.data() + kBitmapV5HeaderBytes;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* source = image.pixels.data() + (image.height - 1 - y) * row;
    for (std::size_t x = 0; x < row; x += 4) {
      dest[x] = static_cast<char>(source[x + 2]);
      dest[x + 1] = static_cast<char>(source[x + 1]);
      dest[x + 2] = static_cast<char>(source[x]);
      dest[x + 3] = static_cast<char>(source[x + 3]);
    }
    dest += row;
  }
  return out;
}

}  // namespace common::windows
