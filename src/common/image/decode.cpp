#include "common/image/decode.h"

#include <cstdio>
#include <cstring>

#include "common/image/formats.h"

namespace image {
namespace {

bool starts_with(Bytes data, std::string_view prefix, std::size_t offset = 0) {
  return data.size() >= offset + prefix.size() &&
         std::memcmp(data.data() + offset, prefix.data(), prefix.size()) == 0;
}

std::string hex_prefix(Bytes data) {
  std::string out;
  const std::size_t n = data.size() < 8 ? data.size() : 8;
  for (std::size_t i = 0; i < n; ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", data[i]);
    out += buf;
  }
  return out;
}

std::string human_bytes(std::uint64_t bytes) {
  char buf[64];
  if (bytes >= (std::uint64_t{1} << 30)) {
    std::snprintf(buf, sizeof buf, "%.1f GiB", static_cast<double>(bytes) / (1 << 30));
  } else {
    std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  }
  return buf;
}

}  // namespace

Format detect_format(Bytes data) {
  using namespace std::string_view_literals;
  if (starts_with(data, "\x89PNG\r\n\x1a\n"sv)) return Format::Png;
  if (starts_with(data, "\xFF\xD8\xFF"sv)) return Format::Jpeg;
  if (starts_with(data, "GIF87a"sv) || starts_with(data, "GIF89a"sv)) return Format::Gif;
  if (starts_with(data, "RIFF"sv) && starts_with(data, "WEBP"sv, 8)) return Format::WebP;
  if (starts_with(data, "II*\0"sv) || starts_with(data, "MM\0*"sv)) return Format::Tiff;
  if (starts_with(data, "BM"sv)) return Format::Bmp;
  if (starts_with(data, "\0\0\1\0"sv)) return Format::Ico;
  if (starts_with(data, "DDS "sv)) return Format::Dds;
  if (starts_with(data, "#?RADIANCE"sv)) return Format::RadianceHdr;
  if (starts_with(data, "\x76\x2F\x31\x01"sv)) return Format::OpenExr;
  if (starts_with(data, "qoif"sv)) return Format::Qoi;
  if (data.size() >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7') {
    return Format::Netpbm;
  }
  if (starts_with(data, "farbfeld"sv)) return Format::Farbfeld;
  if (starts_with(data, "ftypavif"sv, 4) || starts_with(data, "ftypavis"sv, 4)) {
    return Format::Avif;
  }
  return Format::Unknown;
}

std::string_view format_name(Format format) {
  switch (format) {
    case Format::Png:
      return "PNG";
    case Format::Jpeg:
      return "JPEG";
    case Format::Gif:
      return "GIF";
    case Format::WebP:
      return "WebP";
    case Format::Tiff:
      return "TIFF";
    case Format::Bmp:
      return "BMP";
    case Format::Ico:
      return "ICO";
    case Format::Dds:
      return "DDS";
    case Format::RadianceHdr:
      return "Radiance HDR";
    case Format::OpenExr:
      return "OpenEXR";
    case Format::Qoi:
      return "QOI";
    case Format::Netpbm:
      return "Netpbm";
    case Format::Farbfeld:
      return "farbfeld";
    case Format::Avif:
      return "AVIF";
    case Format::Unknown:
      break;
  }
  return "unknown";
}

Result<Rgba> decode_to_rgba(Bytes data, const Limits& limits) {
  switch (detect_format(data)) {
    case Format::Png:
      return decode_png(data, limits);
    case Format::Jpeg:
      return decode_jpeg(data, limits);
    case Format::Gif:
      return decode_gif(data, limits);
    case Format::WebP:
      return decode_webp(data, limits);
    case Format::Tiff:
      return decode_tiff(data, limits);
    case Format::Bmp:
      return decode_bmp(data, limits);
    case Format::Ico:
      return decode_ico(data, limits);
    case Format::Dds:
      return decode_dds(data, limits);
    case Format::RadianceHdr:
      return decode_radiance_hdr(data, limits);
    case Format::OpenExr:
      return decode_openexr(data, limits);
    case Format::Qoi:
      return decode_qoi(data, limits);
    case Format::Netpbm:
      return decode_netpbm(data, limits);
    case Format::Farbfeld:
      return decode_farbfeld(data, limits);
    case Format::Avif:
      return Error{"AVIF images are not supported; convert the picture to PNG or JPEG"};
    case Format::Unknown:
      break;
  }
  if (data.empty()) return Error{"no image data"};
  return Error{
      "unrecognised image format (data starts with " + hex_prefix(data) +
      "); supported are PNG, JPEG, GIF, WebP, TIFF, BMP, ICO, DDS, Radiance HDR, OpenEXR, QOI, "
      "Netpbm and farbfeld"};
}

std::uint64_t buffer_size(std::uint64_t width, std::uint64_t height, std::uint64_t bytes) {
  constexpr auto kMax = ~std::uint64_t{0};
  if (width != 0 && height > kMax / width) return kMax;
  const std::uint64_t pixels = width * height;
  if (bytes != 0 && pixels > kMax / bytes) return kMax;
  return pixels * bytes;
}

std::optional<Error> check_dimensions(Format format, std::uint64_t width, std::uint64_t height,
                                      std::uint64_t working_bytes, const Limits& limits) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width == 0 || height == 0) {
    return format_error(format, "the header gives an empty image (" + size + " pixels)");
  }
  const std::uint64_t rgba = buffer_size(width, height, 4);
  const std::uint64_t total = rgba > ~working_bytes ? ~std::uint64_t{0} : rgba + working_bytes;
  if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu || total > limits.memory_bytes) {
    return format_error(format, "image of " + size + " pixels would need " + human_bytes(total) +
                                    " of memory to decode, more than the limit of " +
                                    human_bytes(limits.memory_bytes));
  }
  return std::nullopt;
}

Rgba make_rgba(std::uint32_t width, std::uint32_t height) {
  Rgba image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(buffer_size(width, height, 4)));
  return image;
}

Error format_error(Format format, std::string_view detail) {
  std::string text(format_name(format));
  text += ": ";
  text += detail;
  return Error{std::move(text)};
}

void unpremultiply(Rgba& image) {
  std::uint8_t* p = image.pixels.data();
  const std::size_t n = image.pixels.size();
  for (std::size_t i = 0; i < n; i += 4) {
    const unsigned a = p[i + 3];
    if (a == 255) continue;
    if (a == 0) {
      p[i] = p[i + 1] = p[i + 2] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      const unsigned v = (p[i + c] * 255u + a / 2) / a;
      p[i + c] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
    }
  }
}

}  // namespace image
