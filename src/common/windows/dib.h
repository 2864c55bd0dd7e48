#pragma once
// An image as the Windows clipboard's CF_DIBV5 block: a BITMAPV5HEADER followed by 32-bit
// pixels, blue-green-red-alpha, rows bottom to top, straight (not premultiplied) alpha, sRGB.
// Programs that know only CF_DIB or CF_BITMAP get those converted from it by the system.

#include <cstddef>
#include <string>

#include "common/rgba_image.h"

namespace common::windows {

inline constexpr std::size_t kBitmapV5HeaderBytes = 124;

// The CF_DIBV5 bytes of `image` (dimensions already checked against its pixels).
std::string make_dibv5(const RgbaImage& image);

}  // namespace common::windows
