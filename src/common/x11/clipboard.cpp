#include "common/x11/clipboard.h"

// Placeholder until the selection plumbing lands: every operation reports the clipboard as
// unavailable, so callers can be built and linked against the final interface.

namespace common::x11 {

class ClipboardImpl {};

Clipboard::Clipboard(std::unique_ptr<ClipboardImpl> impl) : impl_(std::move(impl)) {}
Clipboard::~Clipboard() = default;

ClipboardResult<Clipboard*> Clipboard::instance() {
  return ClipboardResult<Clipboard*>::failure(std::string(kUnsupportedError));
}

ClipboardError Clipboard::set_text(std::string_view) {
  return std::string(kUnsupportedError);
}
ClipboardError Clipboard::set_html(std::string_view, std::string_view) {
  return std::string(kUnsupportedError);
}
ClipboardError Clipboard::set_image(const RgbaPixels&) {
  return std::string(kUnsupportedError);
}
ClipboardError Clipboard::clear() {
  return std::string(kUnsupportedError);
}

ClipboardResult<std::vector<std::string>> Clipboard::targets() {
  return ClipboardResult<std::vector<std::string>>::failure(std::string(kUnsupportedError));
}
ClipboardResult<std::string> Clipboard::read_text() {
  return ClipboardResult<std::string>::failure(std::string(kUnsupportedError));
}
ClipboardResult<std::optional<std::string>> Clipboard::read_html() {
  return ClipboardResult<std::optional<std::string>>::failure(std::string(kUnsupportedError));
}
ClipboardResult<std::optional<std::vector<std::uint8_t>>> Clipboard::read_rtf() {
  return ClipboardResult<std::optional<std::vector<std::uint8_t>>>::failure(
      std::string(kUnsupportedError));
}
ClipboardResult<std::vector<std::string>> Clipboard::read_uri_list() {
  return ClipboardResult<std::vector<std::string>>::failure(std::string(kUnsupportedError));
}
ClipboardResult<std::vector<std::string>> Clipboard::read_gnome_copied_files() {
  return ClipboardResult<std::vector<std::string>>::failure(std::string(kUnsupportedError));
}
ClipboardResult<std::vector<std::uint8_t>> Clipboard::read_target(std::string_view) {
  return ClipboardResult<std::vector<std::uint8_t>>::failure(std::string(kUnsupportedError));
}

ClipboardError Clipboard::persist_on_exit() {
  return std::string(kUnsupportedError);
}
void Clipboard::set_keeper_path(std::string) {}

}  // namespace common::x11
