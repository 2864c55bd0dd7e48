#pragma once
// Decodes an image file held in memory into 8-bit RGBA pixels. The format is recognised from
// the leading bytes; decoders never throw, never exit and never print: every failure comes
// back as a text meant for the person who supplied the file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/rgba_image.h"

namespace image {

// The project's one image type and result type, under the names the decoders use.
using Rgba = common::RgbaImage;
using Error = common::Failure;
template <class T>
using Result = common::Result<T>;

enum class Format {
  Unknown,
  Png,
  Jpeg,
  Gif,
  WebP,
  Tiff,
  Bmp,
  Ico,
  Dds,
  RadianceHdr,
  OpenExr,
  Qoi,
  Netpbm,
  Farbfeld,
  Avif,
};

// Memory a single decode may take for pixel buffers (the result and the decoder's own
// whole-image buffers), checked against the header before anything is allocated.
inline constexpr std::uint64_t kDefaultMemoryLimit = std::uint64_t{512} << 20;

struct Limits {
  std::uint64_t memory_bytes = kDefaultMemoryLimit;
};

Format detect_format(std::span<const std::uint8_t> data);
std::string_view format_name(Format format);

// Decodes the first (or, for icons, the largest) image of the file.
Result<Rgba> decode_to_rgba(std::span<const std::uint8_t> data, const Limits& limits = {});

}  // namespace image
