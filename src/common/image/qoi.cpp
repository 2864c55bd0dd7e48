#define QOI_IMPLEMENTATION
#define QOI_NO_STDIO
#include <qoi.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/image/formats.h"

namespace image {
namespace {

constexpr std::size_t kHeaderSize = 14;
constexpr std::uint8_t kEndMarker[8] = {0, 0, 0, 0, 0, 0, 0, 1};

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

Result<Rgba> decode_qoi(Bytes data, const Limits& limits) {
  if (data.size() < kHeaderSize + sizeof kEndMarker) {
    return format_error(Format::Qoi, "the file is truncated");
  }
  const std::uint32_t width = read_be32(&data[4]);
  const std::uint32_t height = read_be32(&data[8]);
  // The decoder returns a buffer of its own that is then copied.
  if (auto error =
          check_dimensions(Format::Qoi, width, height, buffer_size(width, height, 4), limits)) {
    return *error;
  }
  // The library fills a cut-off file with its last colour; the end marker shows the cut.
  if (std::memcmp(&data[data.size() - sizeof kEndMarker], kEndMarker, sizeof kEndMarker) != 0) {
    return format_error(Format::Qoi, "the file is truncated (end marker missing)");
  }
  if (data.size() > 0x7FFFFFFFu) return format_error(Format::Qoi, "the file is too large");
  qoi_desc desc{};
  std::unique_ptr<void, FreeDeleter> pixels(
      qoi_decode(data.data(), static_cast<int>(data.size()), &desc, 4));
  if (!pixels) return format_error(Format::Qoi, "invalid header (channels or colour space)");
  Rgba image = make_rgba(desc.width, desc.height);
  std::memcpy(image.pixels.data(), pixels.get(), image.pixels.size());
  return image;
}

}  // namespace image
