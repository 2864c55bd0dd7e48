#pragma once
// The Windows clipboard as one process-wide object, shared by both programs' Windows backends:
// the Windows transport of the clipboard core (common/clipboard/), and the owner that puts a
// content on it.
//
// The owner is a hidden message-only window on a thread of its own that does nothing but handle
// its messages and run the writes: the system (and Wine, for every other program's
// OpenClipboard) sends the owner messages and waits for them to be handled, so an owner whose
// thread sleeps through a paste's waits would hold up the very paste it serves. Every form is
// rendered when the content is set, never delayed, so the system keeps the content after the
// process exits and nothing has to be handed on.
//
// Forms, by the clipboard core's names (what the shared read rules ask for) and Windows's own:
//   text        CF_UNICODETEXT, CR LF line ends            (read as UTF8_STRING)
//   HTML        "HTML Format" with its offsets header,     (read as text/html)
//               and CF_UNICODETEXT for the plain alternative
//   image       "PNG" and CF_DIBV5                          (read as image/png)
//   rich text   "Rich Text Format", read only               (read as text/rtf)
//   files       CF_HDROP, read only                         (read by its name, kFileDropForm)
//   any format  by its name (clipboard_formats.h)           (a snapshot saves and puts back
//                                                            every format that is bytes)
// With History::Exclude a content also carries ExcludeClipboardContentFromMonitorProcessing,
// CanIncludeInClipboardHistory = 0 and CanUploadToCloudClipboard = 0, which keep it out of the
// system's clipboard history, its cloud sync and clipboard monitors that honour them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/clipboard/content.h"
#include "common/clipboard/errors.h"
#include "common/clipboard/reader.h"
#include "common/large_memory.h"
#include "common/result.h"
#include "common/rgba_image.h"

namespace common::windows {

// The name under which the transport offers CF_HDROP's bytes (common/windows/drop_files.h).
inline constexpr std::string_view kFileDropForm = "CF_HDROP";

class ClipboardImpl;

class Clipboard {
 public:
  // The one object of the process; starts its owner thread on first use. The object lives
  // until the process ends.
  static Result<Clipboard*> instance();

  // --- Owner side ---------------------------------------------------------------------------
  // Each setter replaces the whole content and returns once it is on the clipboard. It fails
  // when another program keeps the clipboard open for longer than a second.
  MaybeError set_text(std::string text, clipboard::History history = clipboard::History::Record);
  MaybeError set_text(SharedText text, clipboard::History history = clipboard::History::Record);
  MaybeError set_html(std::string html_document, std::string plain_alternative,
                      clipboard::History history = clipboard::History::Record);
  // Offered as PNG (encoded once) and as CF_DIBV5 from the same pixels.
  MaybeError set_image(const RgbaImage& image,
                       clipboard::History history = clipboard::History::Record);
  // What a snapshot saved: every saved format by number or registered name, its bytes as they
  // were, CF_UNICODETEXT without saved bytes from the snapshot's text; the system makes the
  // formats it converts again from these. A snapshot of text alone is written as set_text
  // writes it.
  MaybeError set_snapshot(const clipboard::Snapshot& snapshot,
                          clipboard::History history = clipboard::History::Record);
  // Empties the clipboard (it then offers nothing, and belongs to our owner window).
  MaybeError clear();

  // --- Reading ------------------------------------------------------------------------------
  // Reads follow the rules of common/clipboard/reader.h, snapshots those of
  // clipboard_formats.h; this object is their Windows transport. While the clipboard holds
  // exactly our last text or HTML write (its sequence number has not moved since), its plain
  // text reads as it was given, not with the CR LF line ends the clipboard carries.
  clipboard::Reader& reader();

  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

 private:
  explicit Clipboard(std::unique_ptr<ClipboardImpl> impl);
  ~Clipboard();
  std::unique_ptr<ClipboardImpl> impl_;
};

}  // namespace common::windows
