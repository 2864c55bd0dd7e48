#pragma once
// The general pasteboard over a process-wide clipboard object: common::x11::Clipboard (the
// CLIPBOARD selection), common::wayland::Clipboard (the seat's selection through data control)
// or common::windows::Clipboard. Reads go through the object's clipboard::Reader, which holds
// the rules of reading and of snapshots for every transport; failed reads are logged to
// quillpick's log. Writes go to the object. How a system lists copied files is the FileLists
// type's (linux/clipboard_pasteboard.h: URI lists; Windows: CF_HDROP).
//
// How the pasteboard's forms map onto the clipboard's:
//   String  the plain text (UTF8_STRING or the other plain-text names)    Html  text/html
//   Rtf     text/rtf, application/rtf or text/richtext
//   URL objects, items' file-URL strings   FileLists::url_objects, FileLists::item_url_strings
//   file-name list         nothing: there is no third form, and the two above already reach
//                          the file-path strategies
//   saved contents         a snapshot of every type (common/clipboard/snapshot.h), put back
//                          whole in one write
//
// This header names no system: each backend instantiates the adapter with its own clipboard
// type, and tests with a fake one.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/clipboard/reader.h"
#include "common/result.h"
#include "quillpick/platform/platform.h"

namespace quillpick {

// What the adapter needs of a clipboard: its reader and the writes every transport offers.
template <typename C>
concept SessionClipboard = requires(C& clipboard, std::string text,
                                    const common::clipboard::Snapshot& snapshot) {
  { clipboard.reader() } -> std::same_as<common::clipboard::Reader&>;
  { clipboard.clear() } -> std::same_as<common::MaybeError>;
  { clipboard.set_text(std::move(text)) } -> std::same_as<common::MaybeError>;
  { clipboard.set_snapshot(snapshot) } -> std::same_as<common::MaybeError>;
};

// How a system's clipboard carries copied files: the URL objects and the items' file-URL
// strings read from it (nothing when there are none), and how a URL string is parsed.
template <typename F>
concept FileLists = requires(common::clipboard::Reader& reader, std::string_view url) {
  { F::url_objects(reader) } -> std::same_as<std::optional<std::vector<UrlObject>>>;
  {
    F::item_url_strings(reader)
    } -> std::same_as<std::optional<std::vector<std::optional<std::string>>>>;
  { F::parse_url(url) } -> std::same_as<ParsedUrl>;
};

// The parts that do not depend on the clipboard type, compiled once.
namespace detail {
// Logs a failed write ("clear", "set the text of") with the clipboard's error text.
void log_write_failure(SystemLog& log, std::string_view what, const common::MaybeError& error);
// Where the reader's lines about failed reads go.
common::clipboard::ReadLog read_log(SystemLog& log);
}  // namespace detail

template <SessionClipboard Clipboard, FileLists Files>
class ClipboardPasteboard final : public Pasteboard {
 public:
  // Reads are safe from any thread: the clipboard object serialises its own connections.
  // Writes that fail are logged to `log`: the interface has no way to report them, and a
  // restore that silently did not happen leaves the user's clipboard changed.
  ClipboardPasteboard(Clipboard& clipboard, SystemLog& log)
      : clipboard_(clipboard), reader_(clipboard.reader()), log_(log) {
    reader_.set_log(detail::read_log(log_));
  }
  // The clipboard object outlives the pasteboard, and with it the reader; the log may not.
  ~ClipboardPasteboard() override { reader_.set_log(nullptr); }
  ClipboardPasteboard(const ClipboardPasteboard&) = delete;
  ClipboardPasteboard& operator=(const ClipboardPasteboard&) = delete;

  std::optional<std::vector<std::string>> types() override {
    auto targets = reader_.targets();
    if (!targets) return std::nullopt;
    return std::move(targets).value();
  }

  std::optional<std::string> string_for_type(PasteboardType type) override {
    switch (type) {
      case PasteboardType::String: {
        auto text = reader_.read_text();
        if (!text) return std::nullopt;
        return std::move(text).value();
      }
      case PasteboardType::Html: {
        auto html = reader_.read_html();
        if (!html) return std::nullopt;
        return std::move(html).value();
      }
      case PasteboardType::Rtf:
        break;
    }
    return std::nullopt;
  }

  std::optional<std::vector<std::uint8_t>> data_for_type(PasteboardType type) override {
    if (type == PasteboardType::Rtf) {
      auto rtf = reader_.read_rtf();
      if (!rtf) return std::nullopt;
      return std::move(rtf).value();
    }
    auto text = string_for_type(type);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
  }

  std::optional<std::vector<UrlObject>> read_file_url_objects() override {
    return Files::url_objects(reader_);
  }

  std::optional<std::vector<std::optional<std::string>>> item_file_url_strings() override {
    return Files::item_url_strings(reader_);
  }

  std::optional<PropertyList> file_name_list() override { return std::nullopt; }

  void clear_contents() override {
    wrote_ = true;
    detail::log_write_failure(log_, "clear", clipboard_.clear());
  }

  void set_string(std::string_view text) override {
    wrote_ = true;
    detail::log_write_failure(log_, "set the text of", clipboard_.set_text(std::string(text)));
  }

  std::optional<common::clipboard::Snapshot> save_contents() override {
    auto snapshot = reader_.read_snapshot();
    if (!snapshot || snapshot->empty()) return std::nullopt;
    return std::move(snapshot).value();
  }

  void restore_contents(const common::clipboard::Snapshot& snapshot) override {
    wrote_ = true;
    detail::log_write_failure(log_, "put the saved content back on",
                              clipboard_.set_snapshot(snapshot));
  }

  ParsedUrl parse_url(std::string_view url) override { return Files::parse_url(url); }

  // Whether this run wrote the clipboard (so it may own the selection at exit).
  bool wrote() const { return wrote_; }

 private:
  Clipboard& clipboard_;
  common::clipboard::Reader& reader_;
  SystemLog& log_;
  bool wrote_ = false;
};

}  // namespace quillpick
