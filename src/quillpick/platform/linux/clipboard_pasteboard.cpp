#include "quillpick/platform/linux/clipboard_pasteboard.h"

#include "common/clipboard/encodings.h"

namespace quillpick::linux_desktop {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether `url` starts with the scheme of an absolute URI: a letter, then letters, digits, "+",
// "-" or ".", then ":".
bool has_scheme(std::string_view url) {
  std::size_t length = 0;
  while (length < url.size()) {
    char c = url[length];
    bool allowed = is_ascii_letter(c) ||
                   (length > 0 && (is_ascii_digit(c) || c == '+' || c == '-' || c == '.'));
    if (!allowed) break;
    ++length;
  }
  return length > 0 && length < url.size() && url[length] == ':';
}

}  // namespace

ParsedUrl parse_url_string(std::string_view url) {
  if (!has_scheme(url)) return ParsedUrl{};
  // Any scheme makes it a URL; a file URL only when its path decodes (the scheme compared
  // ignoring case, as URI schemes are).
  ParsedUrl parsed;
  parsed.parsed = true;
  if (auto path = common::clipboard::file_uri_to_path(url)) {
    parsed.is_file_url = true;
    parsed.path = std::move(*path);
  }
  return parsed;
}

std::optional<std::vector<UrlObject>> UriFileLists::url_objects(common::clipboard::Reader& reader) {
  auto uris = reader.read_uri_list();
  if (!uris) return std::nullopt;
  // Only file URLs are read, as the file-URLs-only option asks; other URIs are left out.
  std::vector<UrlObject> objects;
  for (const std::string& uri : uris.value()) {
    ParsedUrl parsed = parse_url_string(uri);
    if (parsed.is_file_url) objects.push_back(UrlObject{true, std::move(parsed.path)});
  }
  if (objects.empty()) return std::nullopt;
  return objects;
}

std::optional<std::vector<std::optional<std::string>>> UriFileLists::item_url_strings(
    common::clipboard::Reader& reader) {
  auto uris = reader.read_gnome_copied_files();
  if (!uris || uris->empty()) return std::nullopt;
  std::vector<std::optional<std::string>> items;
  for (std::string& uri : *uris) items.emplace_back(std::move(uri));
  return items;
}

}  // namespace quillpick::linux_desktop
