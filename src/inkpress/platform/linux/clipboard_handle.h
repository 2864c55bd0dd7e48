#pragma once
// inkpress's clipboard handle over the process-wide clipboard object of either display server
// (common::x11::Clipboard for a selection, common::wayland::Clipboard for the seat's): reads
// go through its clipboard::Reader, which holds the rules of reading and logs failed reads to
// inkpress's log; writes go to the object as they are. Handles may be used on any thread.

#include <string>
#include <string_view>
#include <utility>

#include "common/clipboard/content.h"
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
  Result<Snapshot> get_snapshot() override { return clipboard_.reader().read_snapshot(); }
  MaybeError set_snapshot(const Snapshot& snapshot, WriteOptions options) override {
    return clipboard_.set_snapshot(snapshot, history(options));
  }
  MaybeError set_text(SharedText text, WriteOptions options) override {
    return clipboard_.set_text(std::move(text), history(options));
  }
  MaybeError set_html(std::string_view html_document, std::string_view alt_text,
                      WriteOptions options) override {
    return clipboard_.set_html(std::string(html_document), std::string(alt_text), history(options));
  }
  MaybeError set_image(const RgbaImage& image, WriteOptions options) override {
    return clipboard_.set_image(image, history(options));
  }

 private:
  static common::clipboard::History history(WriteOptions options) {
    return options.exclude_from_history ? common::clipboard::History::Exclude
                                        : common::clipboard::History::Record;
  }

  SessionClipboard& clipboard_;
};

}  // namespace inkpress::linux_desktop
