#pragma once
// RGBA pixels as PNG file bytes, tuned for speed over size (a paste waits for it): spng on
// POSIX systems, the Windows Imaging Component on Windows (png_encoder_win32.cpp).

#include <cstdint>
#include <string>

#include "common/result.h"
#include "common/rgba_image.h"

namespace common::clipboard {

// Fails on an image without pixels or whose pixel data does not match its size.
Result<std::string> encode_png(const RgbaImage& image);

// Why encode_png refuses `image`, if it does: the same on every system.
inline MaybeError unencodable(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0) return std::string("the image has no pixels");
  if (static_cast<std::uint64_t>(image.width) * image.height * 4 != image.pixels.size()) {
    return std::string("the image's pixel data does not match its size");
  }
  return std::nullopt;
}

}  // namespace common::clipboard
