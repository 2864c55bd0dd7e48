#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "common/image/formats.h"

namespace image {
namespace {

const char* status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "damaged bitstream";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported feature";
    case VP8_STATUS_SUSPENDED:
      return "decoding suspended";
    case VP8_STATUS_USER_ABORT:
      return "decoding aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "the file is truncated";
    case VP8_STATUS_OK:
      break;
  }
  return "decoding failed";
}

struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The animation decoder keeps the current and the previous canvas besides ours.
Result<Rgba> decode_first_frame(Bytes data, const Limits& limits) {
  WebPData source{data.data(), data.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) {
    return format_error(Format::WebP, "incompatible library version");
  }
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(
      WebPAnimDecoderNew(&source, &options));
  if (!decoder) return format_error(Format::WebP, "damaged animation");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) {
    return format_error(Format::WebP, "damaged animation");
  }
  const std::uint64_t canvas = buffer_size(info.canvas_width, info.canvas_height, 4);
  if (auto error = check_dimensions(Format::WebP, info.canvas_width, info.canvas_height, 2 * canvas,
                                    limits)) {
    return *error;
  }
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp)) {
    return format_error(Format::WebP, "the first frame cannot be decoded");
  }
  Rgba image = make_rgba(info.canvas_width, info.canvas_height);
  std::memcpy(image.pixels.data(), frame, image.pixels.size());
  return image;
}

}  // namespace

Result<Rgba> decode_webp(Bytes data, const Limits& limits) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
  if (status != VP8_STATUS_OK) return format_error(Format::WebP, status_text(status));
  if (features.has_animation) return decode_first_frame(data, limits);

  // Lossless data is unpacked into a whole-image ARGB buffer before conversion.
  const bool lossless = features.format == 2;
  const std::uint64_t working = lossless ? buffer_size(features.width, features.height, 4) : 0;
  if (auto error =
          check_dimensions(Format::WebP, features.width, features.height, working, limits)) {
    return *error;
  }
  Rgba image = make_rgba(features.width, features.height);
  if (!WebPDecodeRGBAInto(data.data(), data.size(), image.pixels.data(), image.pixels.size(),
                          static_cast<int>(image.width * 4))) {
    return format_error(Format::WebP, "damaged or truncated image data");
  }
  return image;
}

}  // namespace image
