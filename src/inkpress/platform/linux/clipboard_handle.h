#pragma once
// inkpress's clipboard handle over the process-wide clipboard object of either display server
// (common::x11::Clipboard for a selection, common::wayland::Clipboard for the seat's): reads
// go through its clipboard::Reader, which holds the rules of reading and logs failed reads to
// inkpress's log; writes go to the object as they are. Handles may be used on any thread.

#include <string>
#include <string_view>
#include <utility>

#include "common/clipboard/reader.h"
#include "inkpress/platform/platform.h"
#include "inkpress/protocol.h"

namespace inkpress::linux_desktop {

template <class SessionClipboard>
class ClipboardHandle final : public Clipboard {
 public:
  explicit ClipboardHandle(SessionClipboard& clipboard) : clipboard_(clipboard) {
    clipboard_.reader().set_log([](std::string_view line) { log_line(line); });
  }

  Result<std::string> get_text() override { return clipboard_.reader().read_text(); }
  MaybeError set_text(SharedText text) override { return clipboard_.set_text(std::move(text)); }
  MaybeError set_html(std::string_view html_document, std::string_view alt_text) override {
    return clipboard_.set_html(std::string(html_document), std::string(alt_text));
  }
  MaybeError set_image(const RgbaImage& image) override { return clipboard_.set_image(image); }

 private:
  SessionClipboard& clipboard_;
};

}  // namespace inkpress::linux_desktop
