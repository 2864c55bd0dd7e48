#pragma once
// The X11 CLIPBOARD selection as one process-wide object, shared by both programs' X11
// backends. It owns the selection through a serving thread with a connection of its own and
// reads it through separate requestor connections, so it is safe to use from any thread.
//
// Errors are values: an operation gives its value or one error text, never an exception.
// The texts callers pass on to their hosts unchanged are kNoTextError and kUnsupportedError.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace common::x11 {

// Given when the selection offers no plain text in any form we read (or nobody owns it).
inline constexpr std::string_view kNoTextError =
    "The clipboard contents were not available in the requested format or the clipboard is "
    "empty.";
// Given when no X display can be opened.
inline constexpr std::string_view kUnsupportedError =
    "The selected clipboard is not supported with the current system configuration.";

// Nothing on success, the error text on failure.
using ClipboardError = std::optional<std::string>;

// A value or an error text.
template <class T>
class ClipboardResult {
 public:
  ClipboardResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  static ClipboardResult failure(std::string text) {
    return ClipboardResult(std::in_place_index<1>, std::move(text));
  }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const std::string& error() const { return std::get<1>(state_); }

 private:
  template <std::size_t I>
  ClipboardResult(std::in_place_index_t<I> index, std::string text)
      : state_(index, std::move(text)) {}
  std::variant<T, std::string> state_;
};

// 8-bit RGBA pixels, rows top to bottom, no padding: pixels.size() == width * height * 4.
struct RgbaPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

class ClipboardImpl;

class Clipboard {
 public:
  // The one clipboard of the process. Opens its connections on first use; gives
  // kUnsupportedError when no display can be opened (a later call tries again).
  // The object lives until the process ends.
  static ClipboardResult<Clipboard*> instance();

  // --- Owner side ---------------------------------------------------------------------------
  // Each setter replaces the whole content and returns only once the X server names our window
  // as the CLIPBOARD owner (checked with XGetSelectionOwner), so a paste keystroke sent right
  // after it never races the ownership change. A requestor asking for a target we do not offer
  // is refused explicitly.

  // Offered as UTF8_STRING, text/plain;charset=utf-8, TEXT, and STRING when every character is
  // in Latin-1.
  ClipboardError set_text(std::string_view text);
  // html_document is offered as text/html exactly as given; plain_alternative as set_text does.
  ClipboardError set_html(std::string_view html_document, std::string_view plain_alternative);
  // Encoded once as PNG and offered as image/png. Fails on inconsistent dimensions.
  ClipboardError set_image(const RgbaPixels& image);
  // Owns the selection with no content: a requestor sees only TARGETS (and TIMESTAMP,
  // MULTIPLE) and every read of ours finds nothing until another program takes the selection.
  ClipboardError clear();

  // --- Requestor side -----------------------------------------------------------------------
  // Every read has one deadline for its whole transfer, INCR included (kReadTimeoutMs). While
  // we own the selection the answer comes from our own content without a transfer.
  static constexpr int kReadTimeoutMs = 2000;

  // Target names offered now (TARGETS); empty when nobody owns the selection.
  ClipboardResult<std::vector<std::string>> targets();
  // Plain text as UTF-8: UTF8_STRING, else text/plain;charset=utf-8, else STRING (Latin-1,
  // converted), else TEXT or text/plain. kNoTextError when none of them is offered.
  ClipboardResult<std::string> read_text();
  // text/html as UTF-8 (UTF-16 with a byte-order mark is converted); nothing when not offered.
  ClipboardResult<std::optional<std::string>> read_html();
  // text/rtf, else application/rtf, else text/richtext, as bytes; nothing when not offered.
  ClipboardResult<std::optional<std::vector<std::uint8_t>>> read_rtf();
  // The URIs of text/uri-list in order (comment and empty lines skipped); empty when not
  // offered.
  ClipboardResult<std::vector<std::string>> read_uri_list();
  // The URIs of x-special/gnome-copied-files (its leading "copy"/"cut" line dropped); empty
  // when not offered.
  ClipboardResult<std::vector<std::string>> read_gnome_copied_files();
  // The raw bytes of one target; an error text when it is not offered or the transfer failed.
  ClipboardResult<std::vector<std::uint8_t>> read_target(std::string_view target);

  // --- Lifetime -----------------------------------------------------------------------------
  // Keeps what we own pasteable after the process exits: hands it to the clipboard keeper
  // program (found next to the running executable, see set_keeper_path), which takes the
  // selection only while it is still ours (or nobody's) and serves it until another program
  // takes it. Waits for the keeper to confirm that it owns the selection (tens of milliseconds;
  // two seconds at most, whatever happens); does nothing when we do not own the selection.
  // Call it right before the process exits, after closing any output a host reads to its end
  // (the keeper itself holds none of our descriptors). The error text says why nothing was
  // handed over (no keeper program, the clipboard changed hands, ...); callers only log it.
  ClipboardError persist_on_exit();
  // Points standard output at /dev/null after flushing it, so a host that reads our answers to
  // their end gets that end before the hand-over of persist_on_exit, not after it.
  static void end_answer_stream();
  // Where persist_on_exit finds the keeper; by default "x11-clipboard-keeper" in the directory
  // of /proc/self/exe.
  static void set_keeper_path(std::string path);

  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

 private:
  explicit Clipboard(std::unique_ptr<ClipboardImpl> impl);
  ~Clipboard();
  std::unique_ptr<ClipboardImpl> impl_;
};

}  // namespace common::x11
