// Icon files: a directory of entries, each a PNG file or a headerless BMP whose height
// covers the colour bitmap and a 1-bit transparency (AND) mask below it.
#include <cstring>

#include "common/image/formats.h"

namespace image {
namespace {

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;

Error ico_error(std::string_view detail) {
  return format_error(Format::Ico, detail);
}

struct Entry {
  std::uint32_t width, height, bits, size, offset;
};

Entry read_entry(const std::uint8_t* p) {
  return Entry{p[0] ? p[0] : 256u, p[1] ? p[1] : 256u, read_le16(p + 6), read_le32(p + 8),
               read_le32(p + 12)};
}

// The largest picture, the deepest colour among equals.
bool better(const Entry& a, const Entry& b) {
  const std::uint64_t area_a = std::uint64_t{a.width} * a.height;
  const std::uint64_t area_b = std::uint64_t{b.width} * b.height;
  return area_a != area_b ? area_a > area_b : a.bits > b.bits;
}

std::size_t row_stride(std::uint64_t width, std::uint32_t bits) {
  return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

struct Dib {
  std::uint32_t width, height, bits, palette_entries;
  std::size_t header_size;
};

Result<Dib> read_dib_header(Bytes data) {
  if (data.size() < kInfoHeaderSize) return ico_error("an entry's bitmap header is truncated");
  const std::uint32_t header_size = read_le32(&data[0]);
  const auto width = static_cast<std::int32_t>(read_le32(&data[4]));
  const auto doubled_height = static_cast<std::int32_t>(read_le32(&data[8]));
  const std::uint32_t bits = read_le16(&data[14]);
  const std::uint32_t compression = read_le32(&data[16]);
  const std::uint32_t colours_used = read_le32(&data[32]);
  if (header_size < kInfoHeaderSize || header_size > data.size()) {
    return ico_error("an entry's bitmap header has an invalid size");
  }
  if (width <= 0 || doubled_height <= 1) return ico_error("an entry has no pixels");
  if (compression != 0) return ico_error("compressed bitmap entries are not supported");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    return ico_error("bitmap entries of " + std::to_string(bits) +
                     " bits per pixel are not supported");
  }
  std::uint32_t palette = 0;
  if (bits <= 8) {
    palette = colours_used == 0 ? (1u << bits) : colours_used;
    if (palette > (1u << bits)) return ico_error("an entry's colour table is too large");
  }
  return Dib{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(doubled_height) / 2,
             bits, palette, header_size};
}

void decode_row(const std::uint8_t* in, const Dib& dib, const std::uint8_t* palette,
                std::uint8_t* out) {
  for (std::uint32_t x = 0; x < dib.width; ++x, out += 4) {
    if (dib.bits >= 24) {
      const std::uint8_t* p = in + x * (dib.bits / 8);
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
      out[3] = dib.bits == 32 ? p[3] : 255;
      continue;
    }
    const std::uint32_t per_byte = 8 / dib.bits;
    const std::uint32_t shift = 8 - dib.bits * (x % per_byte + 1);
    std::uint32_t index = (in[x / per_byte] >> shift) & ((1u << dib.bits) - 1);
    if (index >= dib.palette_entries) index = 0;
    const std::uint8_t* c = palette + index * 4;
    out[0] = c[2];
    out[1] = c[1];
    out[2] = c[0];
    out[3] = 255;
  }
}

}  // namespace

Result<Rgba> decode_ico_dib(Bytes data, const Limits& limits) {
  auto header = read_dib_header(data);
  if (!header) return Error{header.error()};
  const Dib& dib = header.value();
  if (auto error = check_dimensions(Format::Ico, dib.width, dib.height, 0, limits)) return *error;
  const std::size_t palette_bytes = std::size_t{dib.palette_entries} * 4;
  const std::size_t colour_stride = row_stride(dib.width, dib.bits);
  const std::size_t mask_stride = row_stride(dib.width, 1);
  const std::uint64_t colour_bytes = std::uint64_t{colour_stride} * dib.height;
  const std::uint64_t mask_bytes = std::uint64_t{mask_stride} * dib.height;
  const std::uint64_t pixels_at = dib.header_size + palette_bytes;
  // 32-bit entries carry their own alpha, so their mask may be left out.
  const std::uint64_t needed = pixels_at + colour_bytes + (dib.bits == 32 ? 0 : mask_bytes);
  if (data.size() < needed) return ico_error("an entry's bitmap data is truncated");
  const bool has_mask = data.size() >= pixels_at + colour_bytes + mask_bytes;

  Rgba image = make_rgba(dib.width, dib.height);
  const std::uint8_t* palette = data.data() + dib.header_size;
  const std::uint8_t* colour = data.data() + pixels_at;
  const std::uint8_t* mask = colour + colour_bytes;
  const std::size_t out_stride = std::size_t{dib.width} * 4;
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < dib.height; ++y) {
    // Rows are stored bottom-up.
    std::uint8_t* out = &image.pixels[(dib.height - 1 - y) * out_stride];
    decode_row(colour + y * colour_stride, dib, palette, out);
    for (std::uint32_t x = 0; dib.bits == 32 && x < dib.width; ++x) any_alpha |= out[x * 4 + 3];
  }
  // Without an alpha channel (or with one left all zero) the AND mask decides.
  if (dib.bits != 32 || !any_alpha) {
    for (std::uint32_t y = 0; y < dib.height; ++y) {
      std::uint8_t* out = &image.pixels[(dib.height - 1 - y) * out_stride];
      const std::uint8_t* row = mask + y * mask_stride;
      for (std::uint32_t x = 0; x < dib.width; ++x) {
        const bool transparent = has_mask && ((row[x / 8] >> (7 - x % 8)) & 1);
        out[x * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  return image;
}

Result<Rgba> decode_ico(Bytes data, const Limits& limits) {
  if (data.size() < kDirectoryHeader) return ico_error("the directory is truncated");
  const std::size_t count = read_le16(&data[4]);
  if (count == 0) return ico_error("the icon has no images");
  if (data.size() < kDirectoryHeader + count * kEntrySize) {
    return ico_error("the directory is truncated");
  }
  Entry best = read_entry(&data[kDirectoryHeader]);
  for (std::size_t i = 1; i < count; ++i) {
    const Entry entry = read_entry(&data[kDirectoryHeader + i * kEntrySize]);
    if (better(entry, best)) best = entry;
  }
  if (best.offset > data.size() || best.size > data.size() - best.offset) {
    return ico_error("an entry points outside the file");
  }
  const Bytes entry = data.subspan(best.offset, best.size);
  if (detect_format(entry) == Format::Png) return decode_png(entry, limits);
  return decode_ico_dib(entry, limits);
}

}  // namespace image
