#pragma once
// What an owner offers on a selection, and the text conversions both sides need. No X calls:
// the content is built in the caller's thread and shared, immutable, with the serving thread
// and the keeper program.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common::x11::selection {

// One target an owner can convert to: its name, the property type it is written with, and
// its bytes (shared, so transfers in flight survive a content change).
struct Format {
  std::string target;
  std::string type;
  std::shared_ptr<const std::string> data;
};

struct Content {
  std::vector<Format> formats;
  const Format* find(std::string_view target) const;
};

// Targets every owner answers itself, ahead of the content's own.
inline constexpr std::string_view kTargetsTarget = "TARGETS";
inline constexpr std::string_view kTimestampTarget = "TIMESTAMP";
inline constexpr std::string_view kMultipleTarget = "MULTIPLE";

std::shared_ptr<const Content> text_content(std::string_view text);
std::shared_ptr<const Content> html_content(std::string_view html_document,
                                            std::string_view plain_alternative);
// PNG bytes of an image already encoded.
std::shared_ptr<const Content> png_content(std::string png);
std::shared_ptr<const Content> empty_content();

// Encodes 8-bit RGBA rows (top-down, no padding) as PNG; the error text on failure.
struct PngResult {
  std::string png;
  std::string error;
};
PngResult encode_png(std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint8_t>& rgba);

// Conversions between the text encodings selections use.
std::optional<std::string> utf8_to_latin1(std::string_view utf8);  // nothing if not representable
std::string latin1_to_utf8(std::string_view latin1);
bool is_valid_utf8(std::string_view text);
// HTML as owners send it: UTF-8 (a BOM is dropped) or UTF-16 with a BOM, converted to UTF-8.
std::string html_to_utf8(std::string_view bytes);
// The lines of a text/uri-list (CRLF or LF), without comments and empty lines.
std::vector<std::string> uri_list_lines(std::string_view list);

// The content as one byte stream (for the keeper program) and back.
std::string serialize(const Content& content);
std::shared_ptr<const Content> deserialize(std::string_view bytes);

}  // namespace common::x11::selection
