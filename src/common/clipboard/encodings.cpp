#include "common/clipboard/encodings.h"

#include <algorithm>

#include "common/clipboard/targets.h"
#include "common/utf8.h"

namespace common::clipboard {
namespace {

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  }
  return utf8::from_utf16(units);
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

}  // namespace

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
  for (char c : latin1) utf8::append(out, static_cast<unsigned char>(c));
  return out;
}

std::optional<std::string> plain_text_to_utf8(std::string_view type, std::string bytes) {
  if (type == kString) return latin1_to_utf8(bytes);
  if (type == kCompoundText) {
    // Compound text is ASCII until it switches character sets; only that part is read.
    if (is_ascii(bytes)) return bytes;
    return std::nullopt;
  }
  // Text labelled UTF-8 that is not is damaged, and no text at all: written back, it would
  // spread the damage.
  if (type == kUtf8String) {
    if (utf8::is_valid(bytes)) return bytes;
    return std::nullopt;
  }
  if (utf8::is_valid(bytes)) return bytes;
  return latin1_to_utf8(bytes);
}

std::string html_to_utf8(std::string bytes) {
  std::string_view view = bytes;
  if (view.starts_with("\xFF\xFE")) return utf16_to_utf8(view.substr(2), false);
  if (view.starts_with("\xFE\xFF")) return utf16_to_utf8(view.substr(2), true);
  if (view.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  return bytes;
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

std::optional<std::string> file_uri_to_path(std::string_view uri) {
  if (!starts_with_ignoring_case(uri, "file://")) return std::nullopt;
  uri.remove_prefix(7);
  // A fragment has no place in a file's name.
  if (uri.find('#') != std::string_view::npos) return std::nullopt;
  // The authority, when there is one, names the machine; the path follows it.
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view encoded = uri.substr(slash);
  std::string path;
  path.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      path += encoded[i];
      continue;
    }
    if (i + 2 >= encoded.size()) return std::nullopt;
    const int high = hex_value(encoded[i + 1]), low = hex_value(encoded[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char decoded = static_cast<char>(high * 16 + low);
    // An encoded NUL or '/' would change what the path names.
    if (decoded == '\0' || decoded == '/') return std::nullopt;
    path += decoded;
    i += 2;
  }
  return path;
}

}  // namespace common::clipboard
