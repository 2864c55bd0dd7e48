// BMP and Radiance HDR through stb_image, compiled here with only those two loaders so that
// data failing the BMP checks is never retried as another format (stb's TGA test in
// particular accepts almost anything).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_HDR
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

#include <climits>
#include <cstring>
#include <memory>

#include "common/image/formats.h"

namespace image {
namespace {

struct StbFree {
  void operator()(void* p) const { stbi_image_free(p); }
};

int clamp_length(Bytes data) {
  return data.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(data.size());
}

Error stb_error(Format format) {
  const char* reason = stbi_failure_reason();
  return format_error(format, reason ? reason : "damaged image data");
}

// Reads the dimensions and checks them against the limit.
std::optional<Error> check_header(Format format, Bytes data, std::uint64_t working_per_pixel,
                                  const Limits& limits) {
  int width = 0, height = 0, components = 0;
  if (!stbi_info_from_memory(data.data(), clamp_length(data), &width, &height, &components)) {
    return stb_error(format);
  }
  return check_dimensions(format, width, height, buffer_size(width, height, working_per_pixel),
                          limits);
}

// stb reads zeros past the end of the data; an uncompressed bitmap's pixel array has a
// known size, so a cut-off file is caught here.
std::optional<Error> check_bmp_length(Bytes data) {
  constexpr std::size_t kFileHeader = 14;
  if (data.size() < kFileHeader + 16) return format_error(Format::Bmp, "the header is truncated");
  const std::uint32_t pixels_at = read_le32(&data[10]);
  const std::uint32_t info_size = read_le32(&data[14]);
  std::int64_t width = 0, height = 0;
  std::uint32_t bits = 0, compression = 0;
  if (info_size == 12) {
    width = read_le16(&data[18]);
    height = static_cast<std::int16_t>(read_le16(&data[20]));
    bits = read_le16(&data[24]);
  } else {
    if (data.size() < kFileHeader + 20) return format_error(Format::Bmp, "the header is truncated");
    width = static_cast<std::int32_t>(read_le32(&data[18]));
    height = static_cast<std::int32_t>(read_le32(&data[22]));
    bits = read_le16(&data[28]);
    compression = read_le32(&data[30]);
  }
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  if (!uncompressed || width <= 0 || bits == 0 || bits > 32) return std::nullopt;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
  if (std::uint64_t{pixels_at} + buffer_size(stride, rows, 1) > data.size()) {
    return format_error(Format::Bmp, "the file is truncated (the pixel data ends early)");
  }
  return std::nullopt;
}

}  // namespace

Result<Rgba> decode_bmp(Bytes data, const Limits& limits) {
  if (auto error = check_header(Format::Bmp, data, 4, limits)) return *error;
  if (auto error = check_bmp_length(data)) return *error;
  int width = 0, height = 0, components = 0;
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(data.data(), clamp_length(data), &width, &height, &components, 4));
  if (!pixels) return stb_error(Format::Bmp);
  Rgba image = make_rgba(width, height);
  std::memcpy(image.pixels.data(), pixels.get(), image.pixels.size());
  return image;
}

Result<Rgba> decode_radiance_hdr(Bytes data, const Limits& limits) {
  // Linear floats, 3 per pixel, come first.
  if (auto error = check_header(Format::RadianceHdr, data, 3 * sizeof(float), limits)) {
    return *error;
  }
  int width = 0, height = 0, components = 0;
  std::unique_ptr<float, StbFree> pixels(
      stbi_loadf_from_memory(data.data(), clamp_length(data), &width, &height, &components, 3));
  if (!pixels) return stb_error(Format::RadianceHdr);
  Rgba image = make_rgba(width, height);
  const float* in = pixels.get();
  std::uint8_t* out = image.pixels.data();
  const std::size_t count = std::size_t{image.width} * image.height;
  for (std::size_t i = 0; i < count; ++i, in += 3, out += 4) {
    out[0] = float_to_8bit(in[0]);
    out[1] = float_to_8bit(in[1]);
    out[2] = float_to_8bit(in[2]);
    out[3] = 255;
  }
  return image;
}

}  // namespace image
