#include "common/clipboard/png_encoder.h"

#include <cstdint>

#include "common/windows/wic.h"

namespace common::clipboard {

Result<std::string> encode_png(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0) return fail("the image has no pixels");
  if (static_cast<std::uint64_t>(image.width) * image.height * 4 != image.pixels.size()) {
    return fail("the image's pixel data does not match its size");
  }
  return windows::wic_encode_png(image);
}

}  // namespace common::clipboard
