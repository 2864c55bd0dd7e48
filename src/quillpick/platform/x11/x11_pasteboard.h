#pragma once
// The general pasteboard on X11: the CLIPBOARD selection through the shared clipboard object.
//
// How the pasteboard's forms map onto selection targets:
//   String  UTF8_STRING (or the other plain-text targets)     Html  text/html
//   Rtf     text/rtf, application/rtf or text/richtext
//   URL objects            the file:// URIs of text/uri-list, decoded to paths
//   items' file-URL strings  the URIs of x-special/gnome-copied-files, one item each
//   file-name list         nothing: X11 has no third form, and file managers offer the two
//                          above, which already reach the file-path strategies.

#include "common/x11/clipboard.h"
#include "quillpick/platform/platform.h"

namespace quillpick::x11 {

class X11Pasteboard final : public Pasteboard {
 public:
  // Reads are safe from any thread: the clipboard object serialises its own connections.
  // Writes that fail are logged to `log`: the interface has no way to report them, and a
  // restore that silently did not happen leaves the user's clipboard changed.
  X11Pasteboard(common::x11::Clipboard& clipboard, SystemLog& log)
      : clipboard_(clipboard), log_(log) {}

  std::optional<std::vector<std::string>> types() override;
  std::optional<std::string> string_for_type(PasteboardType type) override;
  std::optional<std::vector<std::uint8_t>> data_for_type(PasteboardType type) override;
  std::optional<std::vector<UrlObject>> read_file_url_objects() override;
  std::optional<std::vector<std::optional<std::string>>> item_file_url_strings() override;
  std::optional<PropertyList> file_name_list() override;
  void clear_contents() override;
  void set_string(std::string_view text) override;
  ParsedUrl parse_url(std::string_view url) override;

  // Whether this run wrote the clipboard (so it may own the selection at exit).
  bool wrote() const { return wrote_; }

 private:
  void log_failure(const char* what, const common::MaybeError& error);

  common::x11::Clipboard& clipboard_;
  SystemLog& log_;
  bool wrote_ = false;
};

// A URL string parsed the way the pasteboard's readers need: a scheme makes it a URL; a
// file URL's path is percent-decoded.
ParsedUrl parse_url_string(std::string_view url);

}  // namespace quillpick::x11
