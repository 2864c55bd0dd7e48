#include "common/clipboard/png_encoder.h"

#include <spng.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace common::clipboard {
namespace {

struct SpngContext {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  ~SpngContext() { spng_ctx_free(ctx); }
};

}  // namespace

Result<std::string> encode_png(const RgbaImage& image) {
  if (auto fault = unencodable(image)) return fail(std::move(*fault));
  SpngContext encoder;
  if (encoder.ctx == nullptr) return fail("PNG encoder could not be created");
  spng_set_option(encoder.ctx, SPNG_ENCODE_TO_BUFFER, 1);
  // Pastes want speed over size: a fast deflate level and one cheap filter.
  spng_set_option(encoder.ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
  spng_set_option(encoder.ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  int error = spng_set_ihdr(encoder.ctx, &ihdr);
  if (error == 0) {
    error = spng_encode_image(encoder.ctx, image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                              SPNG_ENCODE_FINALIZE);
  }
  std::string png;
  if (error == 0) {
    std::size_t length = 0;
    void* buffer = spng_get_png_buffer(encoder.ctx, &length, &error);
    if (buffer != nullptr) {
      png.assign(static_cast<const char*>(buffer), length);
      std::free(buffer);
    }
  }
  if (error != 0) return fail(std::string("PNG encoding failed: ") + spng_strerror(error));
  return png;
}

}  // namespace common::clipboard
