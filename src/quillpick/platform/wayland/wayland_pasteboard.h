#pragma once
// The general pasteboard on Wayland: the seat's selection through the shared Wayland clipboard
// object, mapped onto the pasteboard's forms as on X11 (see x11/x11_pasteboard.h): String from
// the plain-text types, Html from text/html, Rtf from text/rtf and its aliases, URL objects
// from text/uri-list, items' file-URL strings from x-special/gnome-copied-files.

#include "common/wayland/clipboard.h"
#include "quillpick/platform/platform.h"

namespace quillpick::wayland {

class WaylandPasteboard final : public Pasteboard {
 public:
  explicit WaylandPasteboard(common::wayland::Clipboard& clipboard) : clipboard_(clipboard) {}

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
  common::wayland::Clipboard& clipboard_;
  bool wrote_ = false;
};

}  // namespace quillpick::wayland
