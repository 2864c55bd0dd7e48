#pragma once
// The Wayland clipboard (the seat's selection) as one process-wide object, shared by both
// programs' Wayland backends; the same operations as the X11 clipboard, on the same content
// model, with data control as the transport. Safe to use from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/x11/clipboard.h"
#include "common/x11/selection_content.h"

namespace common::wayland {

using common::x11::ClipboardError;
using common::x11::ClipboardResult;
using common::x11::RgbaPixels;

// Every source of ours also offers this type with a number of its own, so the keeper can tell
// that the selection is still the one it was handed, and never displace a newer one.
inline constexpr std::string_view kOwnerTokenPrefix = "application/x-clipboard-owner-";
std::string owner_token_type(std::uint64_t token);

struct Offer;
// What a content is offered as on Wayland: its targets as MIME types (text also as
// text/plain) plus the owner token.
Offer offer_for(std::shared_ptr<const common::x11::selection::Content> content,
                std::uint64_t token);

class ClipboardImpl;

class Clipboard {
 public:
  // The one clipboard of the process; kNoDataControlError when the compositor offers none.
  static ClipboardResult<Clipboard*> instance();

  ClipboardError set_text(std::string_view text);
  ClipboardError set_html(std::string_view html_document, std::string_view plain_alternative);
  ClipboardError set_image(const RgbaPixels& image);
  // Owns the selection with no content, so reads find nothing until another client copies.
  ClipboardError clear();

  static constexpr int kReadTimeoutMs = 2000;
  ClipboardResult<std::vector<std::string>> targets();
  ClipboardResult<std::string> read_text();
  ClipboardResult<std::optional<std::string>> read_html();
  ClipboardResult<std::optional<std::vector<std::uint8_t>>> read_rtf();
  ClipboardResult<std::vector<std::string>> read_uri_list();
  ClipboardResult<std::vector<std::string>> read_gnome_copied_files();
  ClipboardResult<std::vector<std::uint8_t>> read_target(std::string_view mime_type);

  // Hands what we own to the clipboard keeper, which keeps serving it after we exit unless
  // the selection changed hands meanwhile. See common::x11::Clipboard::persist_on_exit.
  ClipboardError persist_on_exit();

  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

 private:
  explicit Clipboard(std::unique_ptr<ClipboardImpl> impl);
  ~Clipboard();
  std::unique_ptr<ClipboardImpl> impl_;
};

}  // namespace common::wayland
