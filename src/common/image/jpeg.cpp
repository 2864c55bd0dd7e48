#include <turbojpeg.h>

#include <cstring>
#include <memory>

#include "common/image/formats.h"

namespace image {
namespace {

struct HandleDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};

struct Markers {
  bool progressive = false;
  bool adobe = false;
};

// Walks the segments before the first scan: a progressive file keeps every coefficient of
// the image in memory while decoding, and an Adobe marker tells how CMYK is stored.
Markers scan_markers(Bytes data) {
  Markers markers;
  std::size_t pos = 2;
  while (pos + 4 <= data.size()) {
    if (data[pos] != 0xFF) break;
    const std::uint8_t marker = data[pos + 1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;
    const std::size_t length = (std::size_t{data[pos + 2]} << 8) | data[pos + 3];
    if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE) {
      markers.progressive = true;
    }
    if (marker == 0xEE && length >= 7 && pos + 9 <= data.size() &&
        std::memcmp(&data[pos + 4], "Adobe", 5) == 0) {
      markers.adobe = true;
    }
    pos += 2 + length;
  }
  return markers;
}

// CMYK decoded into the RGBA buffer, converted in place. Adobe files store the inks inverted.
void cmyk_to_rgba(std::uint8_t* p, std::size_t bytes, bool inverted) {
  for (std::size_t i = 0; i < bytes; i += 4) {
    unsigned c = p[i], m = p[i + 1], y = p[i + 2], k = p[i + 3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    p[i] = static_cast<std::uint8_t>((c * k + 127) / 255);
    p[i + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    p[i + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    p[i + 3] = 255;
  }
}

}  // namespace

Result<Rgba> decode_jpeg(Bytes data, const Limits& limits) {
  std::unique_ptr<void, HandleDeleter> handle(tjInitDecompress());
  if (!handle) return format_error(Format::Jpeg, "cannot start the decoder");
  auto* buffer = const_cast<unsigned char*>(data.data());
  const auto size = static_cast<unsigned long>(data.size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), buffer, size, &width, &height, &subsampling, &colorspace) !=
      0) {
    return format_error(Format::Jpeg, tjGetErrorStr2(handle.get()));
  }
  const Markers markers = scan_markers(data);
  const int components = colorspace == TJCS_GRAY ? 1 : (colorspace >= TJCS_CMYK ? 4 : 3);
  // Coefficients are 2 bytes per sample; subsampled planes take less, so this is an upper bound.
  const std::uint64_t working =
      markers.progressive ? buffer_size(width, height, 2 * components) : 0;
  if (auto error = check_dimensions(Format::Jpeg, width, height, working, limits)) return *error;

  Rgba image = make_rgba(width, height);
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  const int pixel_format = cmyk ? TJPF_CMYK : TJPF_RGBA;
  if (tjDecompress2(handle.get(), buffer, size, image.pixels.data(), width, 0, height, pixel_format,
                    0) != 0) {
    const std::string message = tjGetErrorStr2(handle.get());
    // Stray bytes between segments are common in files from cameras and editors and leave a
    // good picture; every other complaint (a cut-off file above all) means missing pixels.
    const bool harmless = tjGetErrorCode(handle.get()) == TJERR_WARNING &&
                          message.find("extraneous bytes before marker") != std::string::npos;
    if (!harmless) return format_error(Format::Jpeg, message);
  }
  if (cmyk) cmyk_to_rgba(image.pixels.data(), image.pixels.size(), markers.adobe);
  return image;
}

}  // namespace image
