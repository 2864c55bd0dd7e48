#include "quillpick/platform/x11/x11_pasteboard.h"

#include <glib.h>

#include <memory>

namespace quillpick::x11 {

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
  clipboard_.clear();
}

void X11Pasteboard::set_string(std::string_view text) {
  wrote_ = true;
  clipboard_.set_text(text);
}

ParsedUrl X11Pasteboard::parse_url(std::string_view url) {
  return parse_url_string(url);
}

ParsedUrl parse_url_string(std::string_view url) {
  const std::string text(url);
  std::unique_ptr<char, decltype(&g_free)> scheme(g_uri_parse_scheme(text.c_str()), g_free);
  if (!scheme) return ParsedUrl{};
  ParsedUrl parsed;
  parsed.parsed = true;
  if (g_ascii_strcasecmp(scheme.get(), "file") != 0) return parsed;
  std::unique_ptr<char, decltype(&g_free)> path(g_filename_from_uri(text.c_str(), nullptr, nullptr),
                                                g_free);
  if (!path) return parsed;
  parsed.is_file_url = true;
  parsed.path = path.get();
  return parsed;
}

}  // namespace quillpick::x11
