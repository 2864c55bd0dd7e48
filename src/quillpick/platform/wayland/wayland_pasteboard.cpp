#include "quillpick/platform/wayland/wayland_pasteboard.h"

#include "quillpick/platform/x11/x11_pasteboard.h"

namespace quillpick::wayland {

std::optional<std::vector<std::string>> WaylandPasteboard::types() {
  auto targets = clipboard_.targets();
  if (!targets) return std::nullopt;
  return std::move(targets).value();
}

std::optional<std::string> WaylandPasteboard::string_for_type(PasteboardType type) {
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

std::optional<std::vector<std::uint8_t>> WaylandPasteboard::data_for_type(PasteboardType type) {
  if (type == PasteboardType::Rtf) {
    auto rtf = clipboard_.read_rtf();
    if (!rtf) return std::nullopt;
    return std::move(rtf).value();
  }
  auto text = string_for_type(type);
  if (!text) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

std::optional<std::vector<UrlObject>> WaylandPasteboard::read_file_url_objects() {
  auto uris = clipboard_.read_uri_list();
  if (!uris || uris.value().empty()) return std::nullopt;
  std::vector<UrlObject> objects;
  for (const std::string& uri : uris.value()) {
    ParsedUrl parsed = parse_url(uri);
    if (parsed.is_file_url) objects.push_back(UrlObject{true, std::move(parsed.path)});
  }
  if (objects.empty()) return std::nullopt;
  return objects;
}

std::optional<std::vector<std::optional<std::string>>> WaylandPasteboard::item_file_url_strings() {
  auto uris = clipboard_.read_gnome_copied_files();
  if (!uris || uris.value().empty()) return std::nullopt;
  std::vector<std::optional<std::string>> items;
  for (std::string& uri : uris.value()) items.emplace_back(std::move(uri));
  return items;
}

std::optional<PropertyList> WaylandPasteboard::file_name_list() {
  return std::nullopt;
}

void WaylandPasteboard::clear_contents() {
  wrote_ = true;
  clipboard_.clear();
}

void WaylandPasteboard::set_string(std::string_view text) {
  wrote_ = true;
  clipboard_.set_text(std::string(text));
}

// URLs parse the same whatever the display server.
ParsedUrl WaylandPasteboard::parse_url(std::string_view url) {
  return x11::parse_url_string(url);
}

}  // namespace quillpick::wayland
