#pragma once
// The general pasteboard of a Linux session (quillpick/platform/clipboard_pasteboard.h) over
// the shared clipboard object of either display server, with the file lists of Linux desktops:
//   URL objects            the file:// URIs of text/uri-list, decoded to paths
//   items' file-URL strings  the URIs of x-special/gnome-copied-files, one item each
// File managers offer these two, which already reach the file-path strategies.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/reader.h"
#include "quillpick/platform/clipboard_pasteboard.h"
#include "quillpick/platform/platform.h"
#include "quillpick/platform/portable_services.h"

namespace quillpick::linux_desktop {

// A URL string parsed the way the pasteboard's readers need: a scheme makes it a URL; a
// file URL's path is percent-decoded.
ParsedUrl parse_url_string(std::string_view url);

// When the clipboard cannot be had, the pasteboard reads find nothing and writes do nothing,
// as a pasteboard that holds nothing and refuses writes would; URLs still parse.
class UnavailablePasteboard final : public EmptyPasteboard {
 public:
  ParsedUrl parse_url(std::string_view url) override { return parse_url_string(url); }
};

// Copied files as URI lists.
struct UriFileLists {
  static std::optional<std::vector<UrlObject>> url_objects(common::clipboard::Reader& reader);
  static std::optional<std::vector<std::optional<std::string>>> item_url_strings(
      common::clipboard::Reader& reader);
  static ParsedUrl parse_url(std::string_view url) { return parse_url_string(url); }
};

template <SessionClipboard Clipboard>
using ClipboardPasteboard = quillpick::ClipboardPasteboard<Clipboard, UriFileLists>;

}  // namespace quillpick::linux_desktop
