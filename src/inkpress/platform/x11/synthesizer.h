#pragma once
// Keyboard synthesizer on XTest: finds keys in the current XKB layout and posts their events.

#include <X11/Xlib.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/linux/app_classes.h"
#include "common/x11/connection.h"
#include "common/x11/keyboard.h"
#include "inkpress/platform/platform.h"

namespace inkpress::x11 {

// Keeps the display connection of a finished synthesizer for the next one: opening a
// connection costs a dozen round trips (setup, extension queries) before the first key of a
// request could go down. What a connection caches is no layout: each synthesizer reads the
// keyboard map anew.
class ConnectionShelf {
 public:
  // The kept connection while it is alive, else a new one.
  Result<common::x11::Connection> take();
  void put(common::x11::Connection connection);

 private:
  std::mutex mutex_;
  std::optional<common::x11::Connection> kept_;
};

class XTestSynthesizer final : public KeyboardSynthesizer {
 public:
  // Takes a display connection from `shelf` (giving it back when destroyed) and checks that
  // the server accepts XTest input.
  static Result<std::unique_ptr<KeyboardSynthesizer>> create(Clock& clock, ConnectionShelf& shelf);
  ~XTestSynthesizer() override;

  MaybeError press(const Key& key) override;
  MaybeError release(const Key& key) override;
  MaybeError click(const Key& key) override;
  // In terminal emulators: their paste chord reads PRIMARY in some families.
  bool paste_shortcut_reads_primary() override;

 private:
  // The X keys that make up one key of ours, in press order (the shift-level modifiers a
  // character needs come first), and the layout group it must be typed in.
  struct Chord {
    std::vector<KeyCode> keycodes;
    std::optional<int> group;
  };
  struct HeldKey {
    Key key;
    std::vector<KeyCode> keycodes;
  };

  XTestSynthesizer(common::x11::Connection connection, common::x11::KeyboardMap map, Clock& clock,
                   ConnectionShelf& shelf);
  // `group` is the layout group active now, preferred for characters.
  Result<Chord> resolve(const Key& key, int group);
  Result<KeyCode> keycode_for_named(NamedKey key);
  Result<Chord> chord_for_character(char32_t character, int group);
  Result<Chord> shortcut_modifier_chord();
  Result<Chord> terminal_paste_key();
  bool holds_shortcut_modifier() const;
  void release_keycodes(const std::vector<KeyCode>& keycodes);

  common::x11::Connection connection_;
  Display* display_;
  common::x11::KeyboardMap map_;
  Clock& clock_;
  ConnectionShelf& shelf_;
  std::vector<HeldKey> held_;
  // Set while the shortcut modifier was pressed for a terminal emulator.
  std::optional<common::linux_desktop::PasteChord> terminal_paste_chord_;
};

}  // namespace inkpress::x11
