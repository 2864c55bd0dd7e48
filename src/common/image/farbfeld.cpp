#include "common/image/formats.h"

namespace image {

// "farbfeld", width and height (big-endian 32-bit), then 16-bit big-endian RGBA samples.
Result<Rgba> decode_farbfeld(Bytes data, const Limits& limits) {
  constexpr std::size_t kHeaderSize = 16;
  if (data.size() < kHeaderSize) return format_error(Format::Farbfeld, "the header is truncated");
  const std::uint32_t width = read_be32(&data[8]);
  const std::uint32_t height = read_be32(&data[12]);
  if (auto error = check_dimensions(Format::Farbfeld, width, height, 0, limits)) return *error;
  const std::uint64_t needed = buffer_size(width, height, 8);
  if (data.size() - kHeaderSize < needed) {
    return format_error(Format::Farbfeld, "the file is truncated (" + std::to_string(needed) +
                                              " bytes of pixels expected, " +
                                              std::to_string(data.size() - kHeaderSize) +
                                              " found)");
  }
  Rgba image = make_rgba(width, height);
  const std::uint8_t* in = data.data() + kHeaderSize;
  for (std::uint8_t& out : image.pixels) {
    out = scale_to_8bit((in[0] << 8) | in[1], 65535);
    in += 2;
  }
  return image;
}

}  // namespace image
