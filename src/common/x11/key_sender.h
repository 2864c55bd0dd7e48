#pragma once
// Key events through XTest: where keys live in the current XKB layout, layout groups, and one
// key event at a time. The bookkeeping of held keys is SenderKeyboard's.

#include <X11/Xlib.h>

#include <memory>
#include <mutex>
#include <optional>

#include "common/keyboard/sender_keyboard.h"
#include "common/linux/app_classes.h"
#include "common/x11/connection.h"
#include "common/x11/keyboard.h"

namespace common::x11 {

// Keeps the display connection of a finished key sender for the next one: opening a connection
// costs a dozen round trips (setup, extension queries) before the first key could go down. What
// a connection caches is no layout: each sender reads the keyboard map anew.
class ConnectionShelf {
 public:
  // The kept connection while it is alive, else a new one.
  Result<Connection> take();
  void put(Connection connection);

 private:
  std::mutex mutex_;
  std::optional<Connection> kept_;
};

class XTestKeySender final : public KeySender {
 public:
  // Types on a connection taken from `shelf` and given back when the sender is destroyed.
  static Result<std::unique_ptr<KeySender>> create(ConnectionShelf& shelf);
  // Types on `display`, which outlives the sender.
  static Result<std::unique_ptr<KeySender>> create(Display* display);
  ~XTestKeySender() override;

  std::uint32_t current_layout() override;
  Result<KeyChord> chord_for(const Key& key, std::uint32_t layout,
                             const std::vector<HeldKey>& held) override;
  bool lock_layout(std::uint32_t layout) override;
  bool send_key(Keycode keycode, bool down) override;
  MaybeError connection_lost() override;
  // From the server's key state, so lock states such as Caps Lock on do not count.
  std::uint64_t held_modifiers() override;
  // In terminal emulators: their paste chord reads PRIMARY in some families.
  bool paste_shortcut_reads_primary() override;

 private:
  XTestKeySender(Display* display, KeyboardMap map);
  static Result<KeyboardMap> check(Display* display);
  Result<Keycode> keycode_for_named(NamedKey key);
  Result<KeyChord> chord_for_character(char32_t character, std::uint32_t layout);
  Result<KeyChord> shortcut_modifier_chord();
  Result<KeyChord> terminal_paste_key();

  Display* display_;
  KeyboardMap map_;
  std::optional<Connection> owned_;
  ConnectionShelf* shelf_ = nullptr;
  // Set while the shortcut modifier was pressed for a terminal emulator.
  std::optional<linux_desktop::PasteChord> terminal_paste_chord_;
};

}  // namespace common::x11
