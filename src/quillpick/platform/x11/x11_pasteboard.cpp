#include "quillpick/platform/x11/x11_pasteboard.h"

#include <memory>
#include <optional>

#include "common/clipboard/encodings.h"

namespace quillpick::x11 {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// The scheme of an absolute URI: a letter, then letters, digits, "+", "-" or ".", then ":".
std::optional<std::string_view> url_scheme(std::string_view url) {
  std::size_t length = 0;
  while (length < url.size()) {
    char c = url[length];
    bool allowed = is_ascii_letter(c) ||
                   (length > 0 && (is_ascii_digit(c) || c == '+' || c == '-' || c == '.'));
    if (!allowed) break;
    ++length;
  }
  if (length == 0 || length >= url.size() || url[length] != ':') return std::nullopt;
  return url.substr(0, length);
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower_case) {
  if (text.size() != lower_case.size()) return false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    char c = text[index];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_case[index]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> X11Pasteboard::types() {
  auto targets = clipboard_.targets();
  if (!targets) return std::nullopt;
  return std::move(targets).value();
}

std::optional<std::string> X11Pasteboard::string_for_type(PasteboardType type) {
  switch (type) {
    case PasteboardType::String: {
      auto text = clipboard_.read_text();
      if (!text) return std::nullopt;
      return std::move(text).value();
    }
    case PasteboardType::Html: {
      auto html = clipboard_.read_html();
      if (!html) return std::nullopt;
      return std::move(html).value();
    }
    case PasteboardType::Rtf:
      break;
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> X11Pasteboard::data_for_type(PasteboardType type) {
  if (type == PasteboardType::Rtf) {
    auto rtf = clipboard_.read_rtf();
    if (!rtf) return std::nullopt;
    return std::move(rtf).value();
  }
  auto text = string_for_type(type);
  if (!text) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

std::optional<std::vector<UrlObject>> X11Pasteboard::read_file_url_objects() {
  auto uris = clipboard_.read_uri_list();
  if (!uris || uris.value().empty()) return std::nullopt;
  // Only file URLs are read, as the file-URLs-only option asks; other URIs are left out.
  std::vector<UrlObject> objects;
  for (const std::string& uri : uris.value()) {
    ParsedUrl parsed = parse_url_string(uri);
    if (parsed.is_file_url) objects.push_back(UrlObject{true, std::move(parsed.path)});
  }
  if (objects.empty()) return std::nullopt;
  return objects;
}

std::optional<std::vector<std::optional<std::string>>> X11Pasteboard::item_file_url_strings() {
  auto uris = clipboard_.read_gnome_copied_files();
  if (!uris || uris.value().empty()) return std::nullopt;
  std::vector<std::optional<std::string>> items;
  for (std::string& uri : uris.value()) items.emplace_back(std::move(uri));
  return items;
}

std::optional<PropertyList> X11Pasteboard::file_name_list() {
  return std::nullopt;
}

void X11Pasteboard::clear_contents() {
  wrote_ = true;
  log_failure("clear", clipboard_.clear());
}

void X11Pasteboard::set_string(std::string_view text) {
  wrote_ = true;
  log_failure("set the text of", clipboard_.set_text(std::string(text)));
}

void X11Pasteboard::log_failure(const char* what, const common::MaybeError& error) {
  if (error) log_.log(std::string("[quillpick] Failed to ") + what + " the clipboard: " + *error);
}

ParsedUrl X11Pasteboard::parse_url(std::string_view url) {
  return parse_url_string(url);
}

ParsedUrl parse_url_string(std::string_view url) {
  auto scheme = url_scheme(url);
  if (!scheme) return ParsedUrl{};
  if (!equals_ignoring_ascii_case(*scheme, "file")) {
    ParsedUrl other_scheme;
    other_scheme.parsed = true;
    return other_scheme;
  }
  ParsedUrl parsed;
  parsed.parsed = true;
  if (auto path = common::clipboard::file_uri_to_path(url)) {
    parsed.is_file_url = true;
    parsed.path = std::move(*path);
  }
  return parsed;
}

}  // namespace quillpick::x11
