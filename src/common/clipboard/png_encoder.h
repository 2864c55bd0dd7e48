#pragma once
// RGBA pixels as PNG file bytes, tuned for speed over size (a paste waits for it): spng on
// POSIX systems, the Windows Imaging Component on Windows (png_encoder_win32.cpp).

#include <string>

#include "common/result.h"
#include "common/rgba_image.h"

namespace common::clipboard {

// Fails on an image without pixels or whose pixel data does not match its size.
Result<std::string> encode_png(const RgbaImage& image);

}  // namespace common::clipboard
