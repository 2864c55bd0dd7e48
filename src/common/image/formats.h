#pragma once
// Per-format decoders behind decode_to_rgba, and the helpers they share. Each decoder is
// handed data whose signature already matched.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/image/decode.h"

namespace image {

using Bytes = std::span<const std::uint8_t>;

Result<Rgba> decode_png(Bytes data, const Limits& limits);
Result<Rgba> decode_jpeg(Bytes data, const Limits& limits);
Result<Rgba> decode_gif(Bytes data, const Limits& limits);
Result<Rgba> decode_webp(Bytes data, const Limits& limits);
Result<Rgba> decode_tiff(Bytes data, const Limits& limits);
Result<Rgba> decode_bmp(Bytes data, const Limits& limits);
Result<Rgba> decode_radiance_hdr(Bytes data, const Limits& limits);
Result<Rgba> decode_openexr(Bytes data, const Limits& limits);
Result<Rgba> decode_qoi(Bytes data, const Limits& limits);
// Written here because no packaged library covers them well.
Result<Rgba> decode_netpbm(Bytes data, const Limits& limits);
Result<Rgba> decode_farbfeld(Bytes data, const Limits& limits);
Result<Rgba> decode_ico(Bytes data, const Limits& limits);
Result<Rgba> decode_dds(Bytes data, const Limits& limits);
// An icon entry stored as a headerless BMP (DIB) with its AND mask.
Result<Rgba> decode_ico_dib(Bytes data, const Limits& limits);

// Checks the dimensions before any pixel memory is taken: both must be non-zero and the
// RGBA result plus `working_bytes` of the decoder's own whole-image buffers must fit the limit.
std::optional<Error> check_dimensions(Format format, std::uint64_t width, std::uint64_t height,
                                      std::uint64_t working_bytes, const Limits& limits);

// width * height * bytes, saturating instead of wrapping.
std::uint64_t buffer_size(std::uint64_t width, std::uint64_t height, std::uint64_t bytes);

// A zero-filled RGBA image (dimensions already checked).
Rgba make_rgba(std::uint32_t width, std::uint32_t height);

// "<format>: <detail>", the form of every decoder error.
Error format_error(Format format, std::string_view detail);

// Undoes premultiplied alpha in place.
void unpremultiply(Rgba& image);

inline std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}
inline std::uint32_t read_le32(const std::uint8_t* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
         p[0];
}
inline std::uint16_t read_le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Scales a sample of 0..maxval to 0..255, rounding to nearest.
inline std::uint8_t scale_to_8bit(std::uint32_t value, std::uint32_t maxval) {
  if (value >= maxval) return 255;
  return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + maxval / 2) / maxval);
}

// Clamps a linear high-dynamic-range value to [0, 1] and scales it to 0..255.
inline std::uint8_t float_to_8bit(float value) {
  if (!(value > 0.0f)) return 0;  // also NaN
  if (value >= 1.0f) return 255;
  return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

}  // namespace image
