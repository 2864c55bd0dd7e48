#pragma once
// Image files through the Windows Imaging Component, the system's codecs: decoding to RGBA and
// encoding PNG. Usable from any thread (each call sets up COM for itself).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "common/result.h"
#include "common/rgba_image.h"

namespace common::windows {

// Told the image's dimensions before any pixel memory is taken; a text it returns ends the
// decode with that text.
using DimensionsCheck =
    std::function<std::optional<std::string>(std::uint32_t width, std::uint32_t height)>;

// The first frame of an image file as 8-bit RGBA with straight alpha. The error says what the
// system's codec reported (or that it has none for the data).
Result<RgbaImage> wic_decode(std::span<const std::uint8_t> file, const DimensionsCheck& check);

// `image` (checked to be consistent by the caller) as PNG file bytes.
Result<std::string> wic_encode_png(const RgbaImage& image);

}  // namespace common::windows
