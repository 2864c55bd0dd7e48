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
#include "common/clipboard/setters.h"
#include "common/large_memory.h"
#include "common/result.h"
#include "common/rgba_image.h"

namespace common::x11 {

using clipboard::kNoTextError;
using clipboard::kUnsupportedError;

enum class Selection { Clipboard, Primary };

class ClipboardImpl;

class Clipboard : public clipboard::ContentSetters<Clipboard> {
 public:
  // The one object of the process for `selection`. Opens its connections on first use; gives
  // kUnsupportedError when no display can be opened (a later call tries again). The object
  // lives until the process ends.
  static Result<Clipboard*> instance(Selection selection = Selection::Clipboard);

  // --- Owner side ---------------------------------------------------------------------------
  // The setters of clipboard/setters.h (set_text, set_html, set_image, set_snapshot, clear).
  // Each replaces the whole content and returns only once the X server names our window as the
  // selection's owner (checked with XGetSelectionOwner), so a paste keystroke sent right after
  // it never races the ownership change. A setter that fails (or gives up waiting) never takes
  // the selection afterwards. A requestor asking for a target we do not offer is refused
  // explicitly. Forms other than the one given are converted when first asked for.
  //
  // A text is offered as UTF8_STRING, text/plain;charset=utf-8, TEXT, and STRING when every
  // character is in Latin-1; an HTML document as text/html exactly as given, beside its plain
  // alternative as a text; an image encoded once as PNG, as image/png (inconsistent dimensions
  // fail); a snapshot (clipboard::Content::saved) in the types and order it saved them, the
  // saved ones byte for byte under the labels they came with. With History::Exclude every
  // setter also offers x-kde-passwordManagerHint. clear() owns the selection with no content:
  // a requestor sees only TARGETS (and TIMESTAMP, MULTIPLE) and every read of ours finds
  // nothing until another program takes the selection.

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
  friend class clipboard::ContentSetters<Clipboard>;
  explicit Clipboard(std::unique_ptr<ClipboardImpl> impl);
  MaybeError set_content(std::shared_ptr<const clipboard::Content> content);
  ~Clipboard();
  std::unique_ptr<ClipboardImpl> impl_;
};

// The X11 name of a selection ("CLIPBOARD", "PRIMARY").
std::string_view selection_name(Selection selection);

}  // namespace common::x11
