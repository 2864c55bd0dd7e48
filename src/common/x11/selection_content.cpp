#include "common/x11/selection_content.h"

#include <utf8proc.h>

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace common::x11::selection {
namespace {

std::shared_ptr<const std::string> share(std::string_view bytes) {
  return std::make_shared<const std::string>(bytes);
}

void add_text_formats(Content& content, std::string_view text) {
  auto utf8 = share(text);
  content.formats.push_back({"UTF8_STRING", "UTF8_STRING", utf8});
  content.formats.push_back({"text/plain;charset=utf-8", "text/plain;charset=utf-8", utf8});
  content.formats.push_back({"TEXT", "UTF8_STRING", utf8});
  // STRING is Latin-1 by definition; a text it cannot carry is not offered that way at all
  // rather than offered damaged.
  bool ascii = std::all_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    content.formats.push_back({"STRING", "STRING", utf8});
  } else if (auto latin1 = utf8_to_latin1(text)) {
    content.formats.push_back(
        {"STRING", "STRING", std::make_shared<const std::string>(std::move(*latin1))});
  }
}

// Decodes one UTF-8 sequence at `pos`; nothing when it is malformed.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  int extra = lead < 0x80             ? 0
              : (lead & 0xE0) == 0xC0 ? 1
              : (lead & 0xF0) == 0xE0 ? 2
              : (lead & 0xF8) == 0xF0 ? 3
                                      : -1;
  if (extra < 0 || text.size() - pos <= static_cast<std::size_t>(extra)) return std::nullopt;
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    unsigned char c = byte(pos + i);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += extra + 1;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  utf8proc_uint8_t buf[4];
  const auto len = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
}

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (a << 8) | b : (b << 8) | a;
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // an unpaired surrogate
    append_utf8(out, cp);
  }
  return out;
}

void put_u64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool get_u64(std::string_view& in, std::uint64_t& value) {
  if (in.size() < 8) return false;
  value = 0;
  for (int i = 0; i < 8; ++i) {
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  }
  in.remove_prefix(8);
  return true;
}

void put_bytes(std::string& out, std::string_view bytes) {
  put_u64(out, bytes.size());
  out += bytes;
}

bool get_bytes(std::string_view& in, std::string_view& bytes) {
  std::uint64_t size = 0;
  if (!get_u64(in, size) || size > in.size()) return false;
  bytes = in.substr(0, size);
  in.remove_prefix(size);
  return true;
}

constexpr std::string_view kSerialMagic = "selection-content-2\n";
// In place of a format's bytes: the index of an earlier format with the very same bytes.
constexpr std::uint64_t kNewBytes = ~std::uint64_t{0};

}  // namespace

const Format* Content::find(std::string_view target) const {
  for (const auto& format : formats) {
    if (format.target == target) return &format;
  }
  return nullptr;
}

std::shared_ptr<const Content> text_content(std::string_view text) {
  auto content = std::make_shared<Content>();
  add_text_formats(*content, text);
  return content;
}

std::shared_ptr<const Content> html_content(std::string_view html_document,
                                            std::string_view plain_alternative) {
  auto content = std::make_shared<Content>();
  content->formats.push_back({"text/html", "text/html", share(html_document)});
  add_text_formats(*content, plain_alternative);
  return content;
}

std::shared_ptr<const Content> png_content(std::string png) {
  auto content = std::make_shared<Content>();
  content->formats.push_back(
      {"image/png", "image/png", std::make_shared<const std::string>(std::move(png))});
  return content;
}

std::shared_ptr<const Content> empty_content() {
  return std::make_shared<const Content>();
}

PngResult encode_png(std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint8_t>& rgba) {
  if (width == 0 || height == 0) return {{}, "the image has no pixels"};
  if (static_cast<std::uint64_t>(width) * height * 4 != rgba.size()) {
    return {{}, "the image's pixel data does not match its size"};
  }
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (ctx == nullptr) return {{}, "PNG encoder could not be created"};
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  // Pastes want speed over size: a fast deflate level and one cheap filter.
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
  spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  int error = spng_set_ihdr(ctx, &ihdr);
  if (error == 0) {
    error = spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  }
  PngResult result;
  if (error == 0) {
    std::size_t length = 0;
    void* buffer = spng_get_png_buffer(ctx, &length, &error);
    if (buffer != nullptr) {
      result.png.assign(static_cast<const char*>(buffer), length);
      std::free(buffer);
    }
  }
  if (error != 0) result.error = std::string("PNG encoding failed: ") + spng_strerror(error);
  spng_ctx_free(ctx);
  return result;
}

std::optional<std::string> utf8_to_latin1(std::string_view utf8) {
  // Code points up to U+00FF are ASCII bytes or two-byte sequences led by C2 or C3; anything
  // else is beyond Latin-1 (or not UTF-8 at all).
  std::string out(utf8.size(), '\0');
  std::size_t length = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out[length++] = static_cast<char>(lead);
      continue;
    }
    if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= utf8.size()) return std::nullopt;
    auto next = static_cast<unsigned char>(utf8[++i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    out[length++] = static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F));
  }
  out.resize(length);
  return out;
}

std::string latin1_to_utf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size() * 2);
  for (char c : latin1) append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!next_code_point(text, pos)) return false;
  }
  return true;
}

std::string html_to_utf8(std::string_view bytes) {
  auto starts_with = [&](std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
  };
  if (starts_with("\xFF\xFE")) return utf16_to_utf8(bytes.substr(2), false);
  if (starts_with("\xFE\xFF")) return utf16_to_utf8(bytes.substr(2), true);
  if (starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  return std::string(bytes);
}

std::vector<std::string> uri_list_lines(std::string_view list) {
  std::vector<std::string> lines;
  while (!list.empty()) {
    std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    lines.emplace_back(line);
  }
  return lines;
}

std::string serialize(const Content& content) {
  std::string out(kSerialMagic);
  put_u64(out, content.formats.size());
  for (std::size_t i = 0; i < content.formats.size(); ++i) {
    const Format& format = content.formats[i];
    put_bytes(out, format.target);
    put_bytes(out, format.type);
    std::uint64_t same_as = kNewBytes;
    for (std::size_t earlier = 0; earlier < i; ++earlier) {
      if (content.formats[earlier].data == format.data) same_as = earlier;
    }
    put_u64(out, same_as);
    if (same_as == kNewBytes) put_bytes(out, *format.data);
  }
  return out;
}

std::shared_ptr<const Content> deserialize(std::string_view bytes) {
  if (bytes.substr(0, kSerialMagic.size()) != kSerialMagic) return nullptr;
  bytes.remove_prefix(kSerialMagic.size());
  std::uint64_t count = 0;
  if (!get_u64(bytes, count) || count > 1024) return nullptr;
  auto content = std::make_shared<Content>();
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string_view target, type, data;
    std::uint64_t same_as = 0;
    if (!get_bytes(bytes, target) || !get_bytes(bytes, type) || !get_u64(bytes, same_as)) {
      return nullptr;
    }
    std::shared_ptr<const std::string> shared;
    if (same_as == kNewBytes) {
      if (!get_bytes(bytes, data)) return nullptr;
      shared = share(data);
    } else if (same_as < i) {
      shared = content->formats[same_as].data;
    } else {
      return nullptr;
    }
    content->formats.push_back({std::string(target), std::string(type), std::move(shared)});
  }
  if (!bytes.empty()) return nullptr;
  return content;
}

}  // namespace common::x11::selection
