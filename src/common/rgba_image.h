#pragma once
// The one in-memory image of the project: what the decoders produce and what the clipboard
// backends take.

#include <cstdint>
#include <vector>

namespace common {

// 8-bit RGBA, rows top to bottom without padding: pixels.size() == width * height * 4.
// Alpha is not premultiplied; it is 255 where the source has no alpha.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

}  // namespace common
