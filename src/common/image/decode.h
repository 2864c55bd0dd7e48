#pragma once
// Decodes an image file held in memory into 8-bit RGBA pixels. The format is recognised from
// the leading bytes; decoders never throw, never exit and never print: every failure comes
// back as a text meant for the person who supplied the file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace image {

// 8-bit RGBA, rows top to bottom without padding: pixels.size() == width * height * 4.
// Alpha is not premultiplied; it is 255 where the source has no alpha.
struct Rgba {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

struct Error {
  std::string text;
};

// A value or an error text.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error.text)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return *std::get_if<0>(&state_); }
  const T& value() const& { return *std::get_if<0>(&state_); }
  T&& value() && { return std::move(*std::get_if<0>(&state_)); }
  const std::string& error() const { return *std::get_if<1>(&state_); }

 private:
  std::variant<T, std::string> state_;
};

enum class Format {
  Unknown,
  Png,
  Jpeg,
  Gif,
  WebP,
  Tiff,
  Bmp,
  Ico,
  Dds,
  RadianceHdr,
  OpenExr,
  Qoi,
  Netpbm,
  Farbfeld,
  Avif,
};

// Memory a single decode may take for pixel buffers (the result and the decoder's own
// whole-image buffers), checked against the header before anything is allocated.
inline constexpr std::uint64_t kDefaultMemoryLimit = std::uint64_t{512} << 20;

struct Limits {
  std::uint64_t memory_bytes = kDefaultMemoryLimit;
};

Format detect_format(std::span<const std::uint8_t> data);
std::string_view format_name(Format format);

// Decodes the first (or, for icons, the largest) image of the file.
Result<Rgba> decode_to_rgba(std::span<const std::uint8_t> data, const Limits& limits = {});

}  // namespace image
