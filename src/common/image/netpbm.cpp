// The Netpbm family: P1/P4 bitmaps, P2/P5 grey maps, P3/P6 pixel maps (plain and raw), and
// P7 arbitrary maps (PAM) with 1 to 4 channels.
#include <cstring>
#include <string>

#include "common/image/formats.h"

namespace image {
namespace {

class Cursor {
 public:
  explicit Cursor(Bytes data) : data_(data) {}

  bool at_end() const { return pos_ >= data_.size(); }
  std::size_t pos() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  const std::uint8_t* here() const { return data_.data() + pos_; }
  void advance(std::size_t n) { pos_ += n; }

  // Skips whitespace and "#" comments.
  void skip_space() {
    while (!at_end()) {
      const std::uint8_t c = data_[pos_];
      if (c == '#') {
        while (!at_end() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        ++pos_;
      } else {
        return;
      }
    }
  }

  // A decimal number after optional whitespace; false when there is none or it overflows.
  bool number(std::uint32_t& value) {
    skip_space();
    std::uint64_t v = 0;
    const std::size_t start = pos_;
    while (!at_end() && data_[pos_] >= '0' && data_[pos_] <= '9') {
      v = v * 10 + (data_[pos_] - '0');
      if (v > 0xFFFFFFFFu) return false;
      ++pos_;
    }
    value = static_cast<std::uint32_t>(v);
    return pos_ != start;
  }

  // One word of a PAM header line.
  std::string word() {
    while (!at_end() && (data_[pos_] == ' ' || data_[pos_] == '\t')) ++pos_;
    std::string w;
    while (!at_end() && data_[pos_] > ' ') w += static_cast<char>(data_[pos_++]);
    return w;
  }

  void skip_line() {
    while (!at_end() && data_[pos_] != '\n') ++pos_;
    if (!at_end()) ++pos_;
  }

 private:
  Bytes data_;
  std::size_t pos_ = 0;
};

struct Header {
  char kind = 0;  // '1'..'7'
  std::uint32_t width = 0, height = 0, depth = 0, maxval = 0;
};

Error netpbm_error(std::string_view detail) {
  return format_error(Format::Netpbm, detail);
}

Result<Header> read_pam_header(Cursor& in) {
  Header h{'7'};
  bool width = false, height = false, depth = false, maxval = false;
  for (;;) {
    if (in.at_end()) return netpbm_error("PAM header has no ENDHDR line");
    const std::string key = in.word();
    if (key == "ENDHDR") {
      in.skip_line();
      break;
    }
    if (key == "WIDTH") width = in.number(h.width);
    if (key == "HEIGHT") height = in.number(h.height);
    if (key == "DEPTH") depth = in.number(h.depth);
    if (key == "MAXVAL") maxval = in.number(h.maxval);
    in.skip_line();
  }
  if (!width || !height || !depth || !maxval) {
    return netpbm_error("PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL");
  }
  if (h.depth < 1 || h.depth > 4) {
    return netpbm_error("PAM depth " + std::to_string(h.depth) + " is not supported (1 to 4)");
  }
  return h;
}

Result<Header> read_header(Cursor& in) {
  Header h;
  if (in.remaining() < 2 || in.here()[1] < '1' || in.here()[1] > '7') {
    return netpbm_error("the signature is not P1 to P7");
  }
  h.kind = static_cast<char>(in.here()[1]);
  in.advance(2);
  if (h.kind == '7') return read_pam_header(in);
  const bool bitmap = h.kind == '1' || h.kind == '4';
  if (!in.number(h.width) || !in.number(h.height) || (!bitmap && !in.number(h.maxval))) {
    return netpbm_error("the header is incomplete or not numeric");
  }
  h.depth = (h.kind == '3' || h.kind == '6') ? 3 : 1;
  if (bitmap) h.maxval = 1;
  // Exactly one whitespace byte separates a raw header from the samples.
  if (h.kind >= '4') {
    if (in.at_end()) return netpbm_error("the file ends after the header");
    in.advance(1);
  }
  return h;
}

// Writes one pixel from its samples (already scaled to 8 bits) by channel count.
void put_pixel(std::uint8_t* out, const std::uint8_t* s, std::uint32_t depth) {
  switch (depth) {
    case 1:
      out[0] = out[1] = out[2] = s[0];
      out[3] = 255;
      break;
    case 2:
      out[0] = out[1] = out[2] = s[0];
      out[3] = s[1];
      break;
    case 3:
      out[0] = s[0];
      out[1] = s[1];
      out[2] = s[2];
      out[3] = 255;
      break;
    default:
      std::memcpy(out, s, 4);
      break;
  }
}

std::optional<Error> read_plain(Cursor& in, const Header& h, Rgba& image) {
  const std::size_t pixels = std::size_t{h.width} * h.height;
  std::uint8_t* out = image.pixels.data();
  for (std::size_t i = 0; i < pixels; ++i, out += 4) {
    std::uint8_t s[4];
    for (std::uint32_t c = 0; c < h.depth; ++c) {
      std::uint32_t v = 0;
      if (h.kind == '1') {
        // Bitmap digits need no separator; 1 is black.
        in.skip_space();
        if (in.at_end() || (*in.here() != '0' && *in.here() != '1')) {
          return netpbm_error("bitmap data is truncated or not 0/1 digits");
        }
        v = *in.here() == '0';
        in.advance(1);
      } else if (!in.number(v)) {
        return netpbm_error("sample data is truncated or not numeric");
      }
      s[c] = scale_to_8bit(v, h.maxval);
    }
    put_pixel(out, s, h.depth);
  }
  return std::nullopt;
}

void read_raw_bitmap(const std::uint8_t* in, const Header& h, Rgba& image) {
  const std::size_t stride = (std::size_t{h.width} + 7) / 8;
  std::uint8_t* out = image.pixels.data();
  for (std::uint32_t y = 0; y < h.height; ++y) {
    const std::uint8_t* row = in + y * stride;
    for (std::uint32_t x = 0; x < h.width; ++x, out += 4) {
      const bool black = (row[x / 8] >> (7 - x % 8)) & 1;
      out[0] = out[1] = out[2] = black ? 0 : 255;
      out[3] = 255;
    }
  }
}

void read_raw_samples(const std::uint8_t* in, const Header& h, Rgba& image) {
  const std::size_t pixels = std::size_t{h.width} * h.height;
  const bool wide = h.maxval > 255;
  std::uint8_t* out = image.pixels.data();
  for (std::size_t i = 0; i < pixels; ++i, out += 4) {
    std::uint8_t s[4];
    for (std::uint32_t c = 0; c < h.depth; ++c) {
      const std::uint32_t v = wide ? (in[0] << 8) | in[1] : in[0];
      in += wide ? 2 : 1;
      s[c] = scale_to_8bit(v, h.maxval);
    }
    put_pixel(out, s, h.depth);
  }
}

std::uint64_t raw_size(const Header& h) {
  if (h.kind == '4') return ((std::uint64_t{h.width} + 7) / 8) * h.height;
  return buffer_size(h.width, h.height, std::uint64_t{h.depth} * (h.maxval > 255 ? 2 : 1));
}

}  // namespace

Result<Rgba> decode_netpbm(Bytes data, const Limits& limits) {
  Cursor in(data);
  auto header = read_header(in);
  if (!header) return Error{header.error()};
  const Header& h = header.value();
  if (h.maxval < 1 || h.maxval > 65535) {
    return netpbm_error("maximum value " + std::to_string(h.maxval) +
                        " is out of range (1 to 65535)");
  }
  if (auto error = check_dimensions(Format::Netpbm, h.width, h.height, 0, limits)) return *error;

  const bool plain = h.kind <= '3';
  // Every plain sample takes at least one byte, so a short file is refused before allocating.
  const std::uint64_t needed = plain ? buffer_size(h.width, h.height, h.depth) : raw_size(h);
  if (in.remaining() < needed) {
    return netpbm_error("the file is truncated (" + std::to_string(needed) +
                        " bytes of pixels expected, " + std::to_string(in.remaining()) + " found)");
  }
  Rgba image = make_rgba(h.width, h.height);
  if (plain) {
    if (auto error = read_plain(in, h, image)) return *error;
  } else if (h.kind == '4') {
    read_raw_bitmap(in.here(), h, image);
  } else {
    read_raw_samples(in.here(), h, image);
  }
  return image;
}

}  // namespace image
