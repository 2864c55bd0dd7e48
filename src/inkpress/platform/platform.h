#pragma once
// The platform components inkpress uses. Portable code reaches the system only through
// these interfaces; each backend (x11, macos, none) implements them in its own folder,
// and tests use an in-memory double.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/large_memory.h"
#include "common/result.h"
#include "common/rgba_image.h"

namespace inkpress {

using common::fail;
using common::MaybeError;
using common::Result;

// Keys that have a name of their own. ShortcutModifier is not reachable from a request: it is
// the modifier of the system's paste shortcut (Command on macOS; Control on X11, or in a
// terminal emulator the modifier of its paste chord, with which "v" stands for the chord's key),
// pressed and released as one key.
enum class NamedKey {
  Return,
  Tab,
  Space,
  Backspace,
  ForwardDelete,
  Escape,
  Home,
  End,
  PageUp,
  PageDown,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Shift,
  Control,
  Option,
  Command,
  ShortcutModifier,
};

// A key that types one character; the synthesizer finds it in the current keyboard layout.
struct CharacterKey {
  char32_t character;
  bool operator==(const CharacterKey&) const = default;
};

using Key = std::variant<NamedKey, CharacterKey>;

// Time source and sleeper. Every pause of the program goes through it, so tests can run on
// virtual time. Implementations must be safe to use from several threads.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void sleep_ms(std::uint64_t ms) = 0;
  // Wall-clock time (may lie before the Unix epoch when the system clock is wrong).
  virtual std::chrono::system_clock::time_point now() = 0;
};

using common::RgbaImage;
using common::SharedText;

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
// releases all of them when it is destroyed.
class KeyboardSynthesizer {
 public:
  virtual ~KeyboardSynthesizer() = default;
  virtual MaybeError press(const Key& key) = 0;
  virtual MaybeError release(const Key& key) = 0;
  // Press, then release.
  virtual MaybeError click(const Key& key) = 0;
  // Whether the paste shortcut, pressed now, may paste the system's primary selection rather
  // than the clipboard (X11 terminal emulators: Shift+Insert). A paste then offers its content
  // on both (Platform::open_primary_selection).
  virtual bool paste_shortcut_reads_primary() { return false; }
};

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
