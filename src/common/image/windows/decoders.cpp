// The formats that POSIX builds decode with spng, libjpeg-turbo, giflib, libwebp, libtiff and
// OpenEXR, decoded on Windows by the system's imaging codecs. WIC has no OpenEXR codec, and
// WebP only where the system has its codec installed.
#include "common/image/formats.h"
#include "common/windows/wic.h"

namespace image {
namespace {

Result<Rgba> decode_with_system(Format format, Bytes data, const Limits& limits) {
  std::optional<Error> too_large;
  auto decoded = common::windows::wic_decode(
      data, [&](std::uint32_t width, std::uint32_t height) -> std::optional<std::string> {
        too_large = check_dimensions(format, width, height, 0, limits);
        if (too_large) return too_large->text;
        return std::nullopt;
      });
  if (too_large) return *too_large;
  if (!decoded) return format_error(format, decoded.error());
  return std::move(decoded).value();
}

}  // namespace

Result<Rgba> decode_png(Bytes data, const Limits& limits) {
  return decode_with_system(Format::Png, data, limits);
}
Result<Rgba> decode_jpeg(Bytes data, const Limits& limits) {
  return decode_with_system(Format::Jpeg, data, limits);
}
Result<Rgba> decode_gif(Bytes data, const Limits& limits) {
  return decode_with_system(Format::Gif, data, limits);
}
Result<Rgba> decode_webp(Bytes data, const Limits& limits) {
  return decode_with_system(Format::WebP, data, limits);
}
Result<Rgba> decode_tiff(Bytes data, const Limits& limits) {
  return decode_with_system(Format::Tiff, data, limits);
}
Result<Rgba> decode_openexr(Bytes, const Limits&) {
  return format_error(Format::OpenExr,
                      "not supported on Windows (the system has no OpenEXR codec); convert the "
                      "picture to PNG or TIFF");
}

}  // namespace image
