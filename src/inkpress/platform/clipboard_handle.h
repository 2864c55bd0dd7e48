#pragma once
// inkpress's clipboard handle over a process-wide clipboard object: common::x11::Clipboard for
// an X11 selection, common::wayland::Clipboard for a Wayland seat's, common::windows::Clipboard
// for the Windows clipboard. Reads go through the object's clipboard::Reader, which holds the
// rules of reading and of snapshots and logs failed reads to inkpress's log; what differs per
// system (a Windows text of ours read back as it was given) is the object's own. Writes go to
// the object as they are. Handles may be used on any thread.

#include <string>
#include <string_view>
#include <utility>

#include "common/clipboard/content.h"
#include "common/clipboard/reader.h"
#include "inkpress/platform/platform.h"
#include "inkpress/protocol.h"

namespace inkpress {

template <class ProcessClipboard>
class ClipboardHandle final : public Clipboard {
 public:
  explicit ClipboardHandle(ProcessClipboard& clipboard) : clipboard_(clipboard) {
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

  ProcessClipboard& clipboard_;
};

}  // namespace inkpress
