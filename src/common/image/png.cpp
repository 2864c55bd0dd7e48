#include <spng.h>

#include <memory>

#include "common/image/formats.h"

namespace image {
namespace {

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Text and profile chunks are inflated by the library; cap them so a small file cannot
// unpack into gigabytes of metadata we never use.
constexpr std::size_t kChunkLimit = std::size_t{64} << 20;

Error png_error(std::string_view what, int code) {
  std::string detail(what);
  detail += ": ";
  detail += spng_strerror(code);
  return format_error(Format::Png, detail);
}

// 16-bit samples keep their full range until here; round to nearest 8-bit value.
void scale_16_to_8(const std::uint16_t* in, std::uint8_t* out, std::size_t samples) {
  for (std::size_t i = 0; i < samples; ++i) {
    out[i] = static_cast<std::uint8_t>((in[i] * 255u + 32767u) / 65535u);
  }
}

}  // namespace

Result<Rgba> decode_png(Bytes data, const Limits& limits) {
  std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(0));
  if (!ctx) return format_error(Format::Png, "out of memory");
  spng_set_chunk_limits(ctx.get(), kChunkLimit, kChunkLimit);
  spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  if (int rc = spng_set_png_buffer(ctx.get(), data.data(), data.size())) {
    return png_error("cannot read the data", rc);
  }
  spng_ihdr header{};
  if (int rc = spng_get_ihdr(ctx.get(), &header)) return png_error("bad header", rc);

  const bool sixteen_bit = header.bit_depth == 16;
  const std::uint64_t working = sixteen_bit ? buffer_size(header.width, header.height, 8) : 0;
  if (auto error = check_dimensions(Format::Png, header.width, header.height, working, limits)) {
    return *error;
  }
  Rgba image = make_rgba(header.width, header.height);
  if (!sixteen_bit) {
    if (int rc = spng_decode_image(ctx.get(), image.pixels.data(), image.pixels.size(),
                                   SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
      return png_error("the image data is damaged or cut off", rc);
    }
    return image;
  }
  std::vector<std::uint16_t> wide(image.pixels.size());
  if (int rc = spng_decode_image(ctx.get(), wide.data(), wide.size() * 2, SPNG_FMT_RGBA16,
                                 SPNG_DECODE_TRNS)) {
    return png_error("the image data is damaged or cut off", rc);
  }
  scale_16_to_8(wide.data(), image.pixels.data(), wide.size());
  return image;
}

}  // namespace image
