#pragma once
// The operating-system services quillpick uses. Portable code reaches the system only through
// these interfaces; each backend (linux, for X11 and Wayland; macos; none) implements them in
// its own folder, and the tests use an in-memory double driven by virtual time.
//
// Backends create their connections lazily: a command that needs only the trust answer must
// not pay for a pasteboard or accessibility connection.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/snapshot.h"
#include "common/clock.h"
#include "common/keyboard/keyboard.h"

namespace quillpick {

// --- Accessibility --------------------------------------------------------------------------

// What the query of the focused element's selected text found. error_code is the platform's
// code (0 = success); on the macOS backend the AXError, elsewhere a code of the backend's own.
struct SelectedTextQuery {
  enum class Outcome {
    NoFocusedElement,  // the focused-element query failed or gave no element
    NoSelectedText,    // the selected-text query failed, gave nothing, or gave a non-string
    Text,              // a string came back (possibly empty)
  };
  Outcome outcome = Outcome::NoFocusedElement;
  std::int32_t error_code = 0;
  std::string text;
  // The application answers but has no focused element to offer yet: it may still be building
  // its accessible tree (it has just started), so asking again shortly may succeed.
  bool not_ready = false;
};

// The selection the frontmost application holds itself, read without touching the clipboard or
// the keyboard (on X11: PRIMARY, when a window of the frontmost window's own client owns it).
// `source` says where it was read, or why nothing was, for the log.
struct OwnSelectionRead {
  std::optional<std::string> text;
  std::string source;
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;
  // Whether synthesized input and accessibility queries are honoured; shows nothing.
  virtual bool is_trusted() = 0;
  // The same answer; when not trusted, asks the system to grant it (returns at once).
  virtual bool is_trusted_with_prompt() = 0;
  // On a desktop that takes no synthesized input yet answers accessibility queries (a Wayland
  // desktop without a virtual keyboard), the error for when the accessibility route finds
  // nothing, naming what the desktop lacks: get-selection tries that route alone there. Nothing
  // where not being trusted is a permission to grant.
  virtual std::optional<std::string> accessibility_only_error() { return std::nullopt; }
  // The selected text of the system-wide focused element.
  virtual SelectedTextQuery focused_selected_text() = 0;
  // Asked only for applications that must never receive the copy shortcut (see
  // Workspace::is_terminal); systems without such a selection have nothing to offer.
  virtual OwnSelectionRead frontmost_own_selection() {
    return {std::nullopt, "no selection of its own on this system"};
  }
};

// --- Workspace ------------------------------------------------------------------------------

class Workspace {
 public:
  virtual ~Workspace() = default;
  // The frontmost application's identifier (bundle identifier, window class, ...), or nothing.
  virtual std::optional<std::string> frontmost_application_id() = 0;
  // Whether that identifier names the system's file manager.
  virtual bool is_file_manager(std::string_view application_id) = 0;
  // Whether it names a terminal emulator whose copy shortcut is not a copy at all (on X11,
  // Control+C and Control+Shift+C send an interrupt to the program running in many of them):
  // such an application never receives a copy keystroke.
  virtual bool is_terminal(std::string_view /*application_id*/) { return false; }
};

// --- Pasteboard -----------------------------------------------------------------------------

enum class PasteboardType { String, Html, Rtf };

// One element of a URL-object read: a URL with its file-system path, or some other object.
struct UrlObject {
  bool is_url = false;
  std::string path;
};

// A property list read for the file-name type: used only when it is a list of strings.
struct PropertyList {
  bool is_string_list = false;
  std::vector<std::string> strings;
};

// A file URL string parsed: is_file_url with its path, or the string did not parse as a file URL.
struct ParsedUrl {
  bool parsed = false;
  bool is_file_url = false;
  std::string path;
};

// The general pasteboard. Reads may run on a worker thread.
class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  virtual std::optional<std::vector<std::string>> types() = 0;
  virtual std::optional<std::string> string_for_type(PasteboardType type) = 0;
  virtual std::optional<std::vector<std::uint8_t>> data_for_type(PasteboardType type) = 0;
  // URL objects, file URLs only.
  virtual std::optional<std::vector<UrlObject>> read_file_url_objects() = 0;
  // For each pasteboard item, its file-URL string (nothing for an item that has none).
  virtual std::optional<std::vector<std::optional<std::string>>> item_file_url_strings() = 0;
  // The property list of the file-name list type.
  virtual std::optional<PropertyList> file_name_list() = 0;
  virtual void clear_contents() = 0;
  virtual void set_string(std::string_view text) = 0;
  // Everything on the pasteboard now, by the rules of common/clipboard/snapshot.h (every type
  // within its limits, the plain text at least); nothing when it holds nothing or its text
  // cannot be read.
  virtual std::optional<common::clipboard::Snapshot> save_contents() = 0;
  // Makes a saved snapshot the whole content again, every saved type byte for byte.
  virtual void restore_contents(const common::clipboard::Snapshot& snapshot) = 0;
  // Parses a URL string the way the system's URL type does.
  virtual ParsedUrl parse_url(std::string_view url) = 0;
};

// --- Keyboard and time ----------------------------------------------------------------------

// Those of both programs (common/keyboard, common/clock.h). Time is read and spent in seconds
// with fractions here (Clock::sleep_seconds, Clock::now_seconds).
using common::Clock;
using common::CopyShortcutResult;
using common::Keyboard;
using common::kFlagCommand;
using common::kFlagControl;
using common::kFlagOption;
using common::kFlagShift;
using common::kHeldModifierMask;

// --- Threads, logging, rich text -------------------------------------------------------------

// A counting semaphore whose wait has a deadline measured on the platform's clock.
class Semaphore {
 public:
  virtual ~Semaphore() = default;
  virtual void signal() = 0;
  // True when signalled before timeout_ms passed.
  virtual bool wait_ms(std::int64_t timeout_ms) = 0;
};

// The global concurrent queue: runs work items on worker threads.
class WorkQueue {
 public:
  virtual ~WorkQueue() = default;
  virtual std::shared_ptr<Semaphore> make_semaphore() = 0;
  virtual void dispatch_async(std::function<void()> work) = 0;
};

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  // One diagnostic line, already starting with "[quillpick] "; never used as a format.
  virtual void log(std::string_view line) = 0;
};

class RichText {
 public:
  virtual ~RichText() = default;
  // RTF bytes to a UTF-8 HTML document, or nothing when the RTF cannot be read.
  virtual std::optional<std::string> rtf_to_html(const std::vector<std::uint8_t>& rtf) = 0;
};

// Everything one run uses.
// Held while quillpick's copy route runs, from saving the clipboard to restoring it, so another
// of our processes in the same desktop session does not press keys or write the clipboard in
// between. Released when destroyed.
class SessionLock {
 public:
  virtual ~SessionLock() = default;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Accessibility& accessibility() = 0;
  virtual Workspace& workspace() = 0;
  virtual std::shared_ptr<Pasteboard> general_pasteboard() = 0;
  virtual Keyboard& keyboard() = 0;
  virtual Clock& clock() = 0;
  virtual WorkQueue& queue() = 0;
  virtual SystemLog& system_log() = 0;
  virtual RichText& rich_text() = 0;
  // Waits a bounded time for the session's lock; nullptr where there is none to take. After the
  // bound the copy goes ahead without it.
  virtual std::unique_ptr<SessionLock> lock_session() { return nullptr; }
};

// The backend selected at build time.
std::unique_ptr<Platform> make_platform();

}  // namespace quillpick
