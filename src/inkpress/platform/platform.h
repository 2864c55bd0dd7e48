#pragma once
// The platform components inkpress uses. Portable code reaches the system only through
// these interfaces; each backend (linux, for X11 and Wayland; macos; none) implements them
// in its own folder, and tests use an in-memory double.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/clipboard/snapshot.h"
#include "common/clock.h"
#include "common/keyboard/keyboard.h"
#include "common/large_memory.h"
#include "common/result.h"
#include "common/rgba_image.h"

namespace inkpress {

using common::fail;
using common::MaybeError;
using common::Result;

// The keys and the clock are those of both programs (common/keyboard, common/clock.h).
using common::CharacterKey;
using common::Clock;
using common::Key;
using common::NamedKey;

using common::RgbaImage;
using common::SharedText;
using common::clipboard::Snapshot;

// How one clipboard write presents itself to the rest of the desktop.
struct WriteOptions {
  // Marks the content with the system's convention for content that clipboard history
  // managers leave out (the host's choice; unmarked unless asked).
  bool exclude_from_history = false;
  bool operator==(const WriteOptions&) const = default;
};

// A handle on the system's general clipboard. Every setter replaces the whole content.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The plain-text form as UTF-8, or an error text when there is none or it cannot be read.
  virtual Result<std::string> get_text() = 0;
  // Everything the clipboard holds now, by the rules of common/clipboard/snapshot.h (every type
  // within its limits, the plain text at least); an error text when its text cannot be read.
  virtual Result<Snapshot> get_snapshot() = 0;
  // Puts a snapshot back as the whole content: every saved type, byte for byte.
  virtual MaybeError set_snapshot(const Snapshot& snapshot, WriteOptions options) = 0;
  // The text is shared, not copied: a paste's text of many megabytes stays one buffer from
  // the request to the clipboard and the record of what to restore.
  virtual MaybeError set_text(SharedText text, WriteOptions options) = 0;
  // html_document is the complete HTML document to offer; alt_text the plain alternative.
  virtual MaybeError set_html(std::string_view html_document, std::string_view alt_text,
                              WriteOptions options) = 0;
  virtual MaybeError set_image(const RgbaImage& image, WriteOptions options) = 0;
};

// Posts keyboard events to the frontmost application. It waits its per-event delay (20 ms)
// through the Clock before every event it posts, remembers the keys it holds down, and
// releases all of them when it is destroyed. paste_shortcut_reads_primary says whether the
// paste shortcut, pressed now, may paste the system's primary selection rather than the
// clipboard (X11 terminal emulators: Shift+Insert); a paste then offers its content on both
// (Platform::open_primary_selection).
using KeyboardSynthesizer = common::Keyboard;

// Held while a paste of ours goes from its clipboard write to the release of its shortcut, so
// another of our processes in the same desktop session does not write the clipboard or press
// keys in between. Released when destroyed.
class SessionLock {
 public:
  virtual ~SessionLock() = default;
};

// The set of components one process uses. open_clipboard may be called from any thread.
class Platform {
 public:
  virtual ~Platform() = default;
  virtual Result<std::unique_ptr<Clipboard>> open_clipboard() = 0;
  virtual Result<std::unique_ptr<KeyboardSynthesizer>> create_synthesizer() = 0;
  // The system's primary selection (X11's PRIMARY), which some paste shortcuts read (see
  // KeyboardSynthesizer::paste_shortcut_reads_primary); an error where there is none. May be
  // called from any thread.
  virtual Result<std::unique_ptr<Clipboard>> open_primary_selection() {
    return fail("this system has no primary selection");
  }
  virtual Clock& clock() = 0;
  // Waits a bounded time for the session's lock; nullptr where there is none to take. After the
  // bound the paste goes ahead without it.
  virtual std::unique_ptr<SessionLock> lock_session() { return nullptr; }
  // Called once right before the process ends (it ends without running destructors, so
  // restore threads never see their platform destroyed). A backend keeps here what must
  // outlive the process, such as clipboard content that only a live owner can serve.
  virtual void before_exit() {}
};

// The backend selected at build time.
std::unique_ptr<Platform> make_platform();

}  // namespace inkpress
