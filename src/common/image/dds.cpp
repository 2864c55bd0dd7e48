// DirectDraw surfaces: the first mipmap level of the first surface, uncompressed (bit masks)
// or block-compressed with DXT1, DXT2/3 or DXT4/5 (BC1 to BC3), also behind a DX10 header.
#include <bit>
#include <cstring>

#include "common/image/formats.h"

namespace image {
namespace {

constexpr std::size_t kHeaderEnd = 128;
constexpr std::size_t kDx10HeaderEnd = 148;
constexpr std::uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCc = 0x4, kRgb = 0x40,
                        kLuminance = 0x20000;

enum class Layout { Masks, Bc1, Bc2, Bc3 };

struct Surface {
  std::uint32_t width = 0, height = 0;
  Layout layout = Layout::Masks;
  bool premultiplied = false;
  std::uint32_t bits = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::size_t data_offset = kHeaderEnd;
};

Error dds_error(std::string_view detail) {
  return format_error(Format::Dds, detail);
}

std::uint32_t fourcc(const char* s) {
  return read_le32(reinterpret_cast<const std::uint8_t*>(s));
}

std::optional<Error> read_dx10(Bytes data, Surface& s) {
  if (data.size() < kDx10HeaderEnd) return dds_error("the DX10 header is truncated");
  s.data_offset = kDx10HeaderEnd;
  const std::uint32_t format = read_le32(&data[128]);
  switch (format) {
    case 71:
    case 72:
      s.layout = Layout::Bc1;
      return std::nullopt;
    case 74:
    case 75:
      s.layout = Layout::Bc2;
      return std::nullopt;
    case 77:
    case 78:
      s.layout = Layout::Bc3;
      return std::nullopt;
    case 28:
    case 29:  // R8G8B8A8
      s.bits = 32;
      s.masks[0] = 0xFF, s.masks[1] = 0xFF00, s.masks[2] = 0xFF0000, s.masks[3] = 0xFF000000;
      return std::nullopt;
    case 87:
    case 91:
    case 88:
    case 93:  // B8G8R8A8, B8G8R8X8
      s.bits = 32;
      s.masks[0] = 0xFF0000, s.masks[1] = 0xFF00, s.masks[2] = 0xFF;
      s.masks[3] = (format == 87 || format == 91) ? 0xFF000000 : 0;
      return std::nullopt;
    default:
      break;
  }
  return dds_error("DXGI format " + std::to_string(format) + " is not supported");
}

Result<Surface> read_header(Bytes data) {
  if (data.size() < kHeaderEnd) return dds_error("the header is truncated");
  if (read_le32(&data[4]) != 124 || read_le32(&data[76]) != 32) {
    return dds_error("the header has an invalid size");
  }
  Surface s;
  s.height = read_le32(&data[12]);
  s.width = read_le32(&data[16]);
  const std::uint32_t flags = read_le32(&data[80]);
  if (flags & kFourCc) {
    const std::uint32_t code = read_le32(&data[84]);
    if (code == fourcc("DX10")) {
      if (auto error = read_dx10(data, s)) return *error;
    } else if (code == fourcc("DXT1")) {
      s.layout = Layout::Bc1;
    } else if (code == fourcc("DXT2") || code == fourcc("DXT3")) {
      s.layout = Layout::Bc2;
      s.premultiplied = code == fourcc("DXT2");
    } else if (code == fourcc("DXT4") || code == fourcc("DXT5")) {
      s.layout = Layout::Bc3;
      s.premultiplied = code == fourcc("DXT4");
    } else {
      char name[5] = {0};
      std::memcpy(name, &data[84], 4);
      for (int i = 0; i < 4; ++i) name[i] = (name[i] >= ' ' && name[i] < 127) ? name[i] : '?';
      return dds_error(std::string("compression \"") + name + "\" is not supported");
    }
    return s;
  }
  if (!(flags & (kRgb | kLuminance | kAlphaOnly))) return dds_error("unsupported pixel format");
  s.bits = read_le32(&data[88]);
  if (s.bits != 8 && s.bits != 16 && s.bits != 24 && s.bits != 32) {
    return dds_error(std::to_string(s.bits) + " bits per pixel are not supported");
  }
  for (int c = 0; c < 4; ++c) s.masks[c] = read_le32(&data[92 + 4 * c]);
  if (flags & kLuminance) s.masks[1] = s.masks[2] = s.masks[0];
  if (!(flags & (kAlphaPixels | kAlphaOnly))) s.masks[3] = 0;
  return s;
}

// One channel picked out by its mask and scaled to 8 bits; `fallback` when the mask is empty.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask, std::uint8_t fallback) {
  if (mask == 0) return fallback;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  return scale_to_8bit((pixel & mask) >> shift, max);
}

void decode_masks(const std::uint8_t* in, const Surface& s, Rgba& image) {
  const std::uint32_t bytes = s.bits / 8;
  std::uint8_t* out = image.pixels.data();
  const std::size_t count = std::size_t{s.width} * s.height;
  for (std::size_t i = 0; i < count; ++i, in += bytes, out += 4) {
    std::uint32_t pixel = 0;
    for (std::uint32_t b = 0; b < bytes; ++b) pixel |= std::uint32_t{in[b]} << (8 * b);
    out[0] = channel(pixel, s.masks[0], 0);
    out[1] = channel(pixel, s.masks[1], 0);
    out[2] = channel(pixel, s.masks[2], 0);
    out[3] = channel(pixel, s.masks[3], 255);
  }
}

void expand_565(std::uint16_t c, std::uint8_t* rgb) {
  const unsigned r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  rgb[0] = static_cast<std::uint8_t>((r << 3) | (r >> 2));
  rgb[1] = static_cast<std::uint8_t>((g << 2) | (g >> 4));
  rgb[2] = static_cast<std::uint8_t>((b << 3) | (b >> 2));
}

// The colour half of a block: 16 RGBA texels, row by row.
void colour_block(const std::uint8_t* in, bool allow_transparent, std::uint8_t texels[16][4]) {
  const std::uint16_t c0 = read_le16(in), c1 = read_le16(in + 2);
  std::uint8_t palette[4][4];
  expand_565(c0, palette[0]);
  expand_565(c1, palette[1]);
  palette[0][3] = palette[1][3] = palette[2][3] = palette[3][3] = 255;
  for (int k = 0; k < 3; ++k) {
    const unsigned a = palette[0][k], b = palette[1][k];
    if (c0 > c1 || !allow_transparent) {
      palette[2][k] = static_cast<std::uint8_t>((2 * a + b) / 3);
      palette[3][k] = static_cast<std::uint8_t>((a + 2 * b) / 3);
    } else {
      palette[2][k] = static_cast<std::uint8_t>((a + b) / 2);
      palette[3][k] = 0;
    }
  }
  if (c0 <= c1 && allow_transparent) palette[3][3] = 0;
  const std::uint32_t indices = read_le32(in + 4);
  for (int t = 0; t < 16; ++t) std::memcpy(texels[t], palette[(indices >> (2 * t)) & 3], 4);
}

void explicit_alpha(const std::uint8_t* in, std::uint8_t texels[16][4]) {
  for (int t = 0; t < 16; ++t) {
    const unsigned nibble = (in[t / 2] >> (4 * (t % 2))) & 0xF;
    texels[t][3] = static_cast<std::uint8_t>(nibble * 17);
  }
}

void interpolated_alpha(const std::uint8_t* in, std::uint8_t texels[16][4]) {
  const unsigned a0 = in[0], a1 = in[1];
  unsigned alpha[8] = {a0, a1};
  if (a0 > a1) {
    for (unsigned i = 1; i < 7; ++i) alpha[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (unsigned i = 1; i < 5; ++i) alpha[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    alpha[6] = 0;
    alpha[7] = 255;
  }
  std::uint64_t bits = 0;
  for (int b = 0; b < 6; ++b) bits |= std::uint64_t{in[2 + b]} << (8 * b);
  for (int t = 0; t < 16; ++t)
    texels[t][3] = static_cast<std::uint8_t>(alpha[(bits >> (3 * t)) & 7]);
}

std::size_t block_bytes(Layout layout) {
  return layout == Layout::Bc1 ? 8 : 16;
}

void decode_blocks(const std::uint8_t* in, const Surface& s, Rgba& image) {
  const std::uint32_t blocks_x = (s.width + 3) / 4, blocks_y = (s.height + 3) / 4;
  for (std::uint32_t by = 0; by < blocks_y; ++by) {
    for (std::uint32_t bx = 0; bx < blocks_x; ++bx, in += block_bytes(s.layout)) {
      std::uint8_t texels[16][4];
      if (s.layout == Layout::Bc1) {
        colour_block(in, true, texels);
      } else {
        colour_block(in + 8, false, texels);
        if (s.layout == Layout::Bc2) explicit_alpha(in, texels);
        if (s.layout == Layout::Bc3) interpolated_alpha(in, texels);
      }
      for (std::uint32_t t = 0; t < 16; ++t) {
        const std::uint32_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
        if (x < s.width && y < s.height) {
          std::memcpy(&image.pixels[(std::size_t{y} * s.width + x) * 4], texels[t], 4);
        }
      }
    }
  }
}

std::uint64_t data_size(const Surface& s) {
  if (s.layout == Layout::Masks) return buffer_size(s.width, s.height, s.bits / 8);
  return buffer_size((std::uint64_t{s.width} + 3) / 4, (std::uint64_t{s.height} + 3) / 4,
                     block_bytes(s.layout));
}

}  // namespace

Result<Rgba> decode_dds(Bytes data, const Limits& limits) {
  auto header = read_header(data);
  if (!header) return Error{header.error()};
  const Surface& s = header.value();
  if (auto error = check_dimensions(Format::Dds, s.width, s.height, 0, limits)) return *error;
  if (data.size() - s.data_offset < data_size(s)) return dds_error("the pixel data is truncated");
  Rgba image = make_rgba(s.width, s.height);
  const std::uint8_t* in = data.data() + s.data_offset;
  if (s.layout == Layout::Masks) {
    decode_masks(in, s, image);
  } else {
    decode_blocks(in, s, image);
  }
  if (s.premultiplied) unpremultiply(image);
  return image;
}

}  // namespace image
