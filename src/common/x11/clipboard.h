#pragma once
// An X11 selection (CLIPBOARD, or PRIMARY) as one process-wide object per selection, shared by
// both programs' X11 backends: the X11 transport of the clipboard core (common/clipboard/).
// It owns the selection through a serving thread with a connection of its own and reads it
// through separate requestor connections, so it is safe to use from any thread.
//
// Errors are values: an operation gives its value or one error text, never an exception.
// The texts callers pass on to their hosts unchanged are kNoTextError and kUnsupportedError.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/errors.h"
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
  // in Latin-1.
  MaybeError set_text(std::string text);
  // The same, sharing the text with its other holders instead of copying it.
  MaybeError set_text(SharedText text);
  // html_document is offered as text/html exactly as given; plain_alternative as set_text does.
  MaybeError set_html(std::string html_document, std::string plain_alternative);
  // Encoded once as PNG and offered as image/png. Fails on inconsistent dimensions.
  MaybeError set_image(const RgbaImage& image);
  // Owns the selection with no content: a requestor sees only TARGETS (and TIMESTAMP,
  // MULTIPLE) and every read of ours finds nothing until another program takes the selection.
  MaybeError clear();

  // --- Requestor side -----------------------------------------------------------------------
  // Every read has one deadline for its whole transfer, INCR included (kReadTimeoutMs), that
  // no owner can extend, however fast it sends. While we own the selection the answer comes
  // from our own content without a transfer.
  static constexpr int kReadTimeoutMs = 2000;
  // A transfer of more than this many bytes is a failed read (its error text gives the size
  // seen), never part of the content: it bounds what a read can make us hold in memory.
  // It is also the largest content the keeper takes over at exit.
  static constexpr std::size_t kMaxReadBytes = std::size_t{512} << 20;
  // An owner that let a read time out is not asked again while it keeps that ownership: later
  // reads fail at once with this text, until the selection changes hands (or the same window
  // takes it anew). So a hung application costs one timeout, not one per read.
  static constexpr std::string_view kStalledOwnerError =
      "the clipboard owner did not answer an earlier request and is not asked again";

  // Target names offered now (TARGETS); empty when nobody owns the selection.
  Result<std::vector<std::string>> targets();
  // Plain text as UTF-8: UTF8_STRING, else text/plain;charset=utf-8, else STRING (Latin-1,
  // converted), else TEXT or text/plain. kNoTextError when none of them is offered, or what is
  // offered is not text (UTF8_STRING that is not UTF-8, data in 32-bit items).
  Result<std::string> read_text();
  // text/html as UTF-8 (UTF-16 with a byte-order mark is converted); nothing when not offered.
  Result<std::optional<std::string>> read_html();
  // text/rtf, else application/rtf, else text/richtext, as bytes; nothing when not offered.
  Result<std::optional<std::vector<std::uint8_t>>> read_rtf();
  // The URIs of text/uri-list in order (comment and empty lines skipped); empty when not
  // offered.
  Result<std::vector<std::string>> read_uri_list();
  // The URIs of x-special/gnome-copied-files (its leading "copy"/"cut" line dropped); empty
  // when not offered.
  Result<std::vector<std::string>> read_gnome_copied_files();
  // The raw bytes of one target; an error text when it is not offered or the transfer failed.
  Result<std::vector<std::uint8_t>> read_target(std::string_view target);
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
