#pragma once
// An X11 selection (CLIPBOARD, or PRIMARY) as one process-wide object per selection, shared by
// both programs' X11 backends: the X11 transport of the clipboard core (common/clipboard/).
// It owns the selection through a serving thread with a connection of its own and reads it
// through separate requestor connections, so it is safe to use from any thread.
//
// Errors are values: an operation gives its value or one error text, never an exception.
// Reads go through reader() (common/clipboard/reader.h), which holds the rules of reading.
// The texts callers pass on to their hosts unchanged are kNoTextError and kUnsupportedError.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/content.h"
#include "common/clipboard/errors.h"
#include "common/clipboard/reader.h"
#include "common/large_memory.h"
#include "common/result.h"
#include "common/rgba_image.h"

namespace common::x11 {

using clipboard::kNoTextError;
using clipboard::kUnsupportedError;

enum class Selection { Clipboard, Primary };

class ClipboardImpl;

class Clipboard {
 public:
  // The one object of the process for `selection`. Opens its connections on first use; gives
  // kUnsupportedError when no display can be opened (a later call tries again). The object
  // lives until the process ends.
  static Result<Clipboard*> instance(Selection selection = Selection::Clipboard);

  // --- Owner side ---------------------------------------------------------------------------
  // Each setter replaces the whole content and returns only once the X server names our window
  // as the selection's owner (checked with XGetSelectionOwner), so a paste keystroke sent
  // right after it never races the ownership change. A setter that fails (or gives up waiting)
  // never takes the selection afterwards. A requestor asking for a target we do not offer is
  // refused explicitly. Forms other than the one given are converted when first asked for.

  // Offered as UTF8_STRING, text/plain;charset=utf-8, TEXT, and STRING when every character is
  // in Latin-1. With History::Exclude every setter also offers x-kde-passwordManagerHint.
  MaybeError set_text(std::string text, clipboard::History history = clipboard::History::Record);
  // The same, sharing the text with its other holders instead of copying it.
  MaybeError set_text(SharedText text, clipboard::History history = clipboard::History::Record);
  // html_document is offered as text/html exactly as given; plain_alternative as set_text does.
  MaybeError set_html(std::string html_document, std::string plain_alternative,
                      clipboard::History history = clipboard::History::Record);
  // Encoded once as PNG and offered as image/png. Fails on inconsistent dimensions.
  MaybeError set_image(const RgbaImage& image,
                       clipboard::History history = clipboard::History::Record);
  // What a snapshot saved (clipboard::Content::saved): its types in the order it saved them,
  // the saved ones byte for byte under the labels they came with.
  MaybeError set_snapshot(const clipboard::Snapshot& snapshot,
                          clipboard::History history = clipboard::History::Record);
  // Owns the selection with no content: a requestor sees only TARGETS (and TIMESTAMP,
  // MULTIPLE) and every read of ours finds nothing until another program takes the selection.
  MaybeError clear();

  // --- Requestor side -----------------------------------------------------------------------
  // Reads follow the rules of common/clipboard/reader.h; this object is their X11 transport.
  // While we own the selection the answers come from our own content without a transfer.
  clipboard::Reader& reader();
  // Whether our own window owns the selection now (one round trip).
  bool owned_by_us();

  // --- Lifetime -----------------------------------------------------------------------------
  // Keeps what we own pasteable after the process exits: hands it to the clipboard keeper
  // program (common/clipboard/keeper.h), which takes the selection only while it is still
  // ours (or nobody's) and serves it until another program takes it. Waits for the keeper to
  // confirm that it owns the selection (tens of milliseconds; two seconds at most, whatever
  // happens); does nothing when we do not own the selection. Call it right before the process
  // exits, after closing any output a host reads to its end (common::end_answer_stream). The
  // error text says why nothing was handed over; callers only log it.
  MaybeError persist_on_exit();
  // Where persist_on_exit finds the keeper; empty (the default) means the usual search of
  // common/clipboard/keeper.h.
  static void set_keeper_path(std::string path);

  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

 private:
  explicit Clipboard(std::unique_ptr<ClipboardImpl> impl);
  ~Clipboard();
  std::unique_ptr<ClipboardImpl> impl_;
};

// The X11 name of a selection ("CLIPBOARD", "PRIMARY").
std::string_view selection_name(Selection selection);

}  // namespace common::x11
