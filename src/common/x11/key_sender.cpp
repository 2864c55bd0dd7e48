#include "common/x11/key_sender.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <iterator>

#include "common/utf8.h"
#include "common/x11/window.h"
#include "common/x11/xtest.h"

namespace common::x11 {
namespace {

constexpr const char* kPressFailed =
    "simulating input failed: (failed creating event to press the key)";

struct NamedKeySym {
  NamedKey key;
  KeySym keysym;
  unsigned int modifier;  // the core modifier a modifier key sets, for layouts without its keysym
};

constexpr NamedKeySym kNamedKeySyms[] = {
    {NamedKey::Return, XK_Return, 0},
    {NamedKey::Tab, XK_Tab, 0},
    {NamedKey::Space, XK_space, 0},
    {NamedKey::Backspace, XK_BackSpace, 0},
    {NamedKey::ForwardDelete, XK_Delete, 0},
    {NamedKey::Escape, XK_Escape, 0},
    {NamedKey::Home, XK_Home, 0},
    {NamedKey::End, XK_End, 0},
    {NamedKey::PageUp, XK_Prior, 0},
    {NamedKey::PageDown, XK_Next, 0},
    {NamedKey::UpArrow, XK_Up, 0},
    {NamedKey::DownArrow, XK_Down, 0},
    {NamedKey::LeftArrow, XK_Left, 0},
    {NamedKey::RightArrow, XK_Right, 0},
    {NamedKey::F1, XK_F1, 0},
    {NamedKey::F2, XK_F2, 0},
    {NamedKey::F3, XK_F3, 0},
    {NamedKey::F4, XK_F4, 0},
    {NamedKey::F5, XK_F5, 0},
    {NamedKey::F6, XK_F6, 0},
    {NamedKey::F7, XK_F7, 0},
    {NamedKey::F8, XK_F8, 0},
    {NamedKey::F9, XK_F9, 0},
    {NamedKey::F10, XK_F10, 0},
    {NamedKey::F11, XK_F11, 0},
    {NamedKey::F12, XK_F12, 0},
    {NamedKey::Shift, XK_Shift_L, ShiftMask},
    {NamedKey::Control, XK_Control_L, ControlMask},
    {NamedKey::Option, XK_Alt_L, Mod1Mask},
    {NamedKey::Command, XK_Super_L, Mod4Mask},
};

struct FlagModifier {
  std::uint64_t flag;
  unsigned int mask;
};
constexpr FlagModifier kFlagModifiers[] = {
    {kFlagShift, ShiftMask},
    {kFlagControl, ControlMask},
    {kFlagOption, Mod1Mask},
    {kFlagCommand, Mod4Mask},
};

// The server went away (its events went nowhere); the request ends with this, the process
// goes on serving what needs no display.
constexpr std::string_view kConnectionLost =
    "simulating input failed: the connection to the X server was lost";

}  // namespace

Result<Connection> ConnectionShelf::take() {
  {
    std::lock_guard lock(mutex_);
    if (kept_) {
      Connection connection = std::move(*kept_);
      kept_.reset();
      if (connection.alive()) return connection;
    }
  }
  return Connection::open();
}

void ConnectionShelf::put(Connection connection) {
  if (connection.display() == nullptr || !connection.alive()) return;
  // Events nobody reads (keyboard map changes) would pile up in a connection kept for the
  // life of the process.
  Display* display = connection.display();
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
  }
  std::lock_guard lock(mutex_);
  kept_ = std::move(connection);
}

Result<KeyboardMap> XTestKeySender::check(Display* display) {
  if (!has_xtest(display)) {
    return fail("the X server has no XTest extension, so it accepts no synthesized input");
  }
  auto map = KeyboardMap::load(display);
  if (!map) return fail("cannot read the keyboard layout: the X server has no usable XKB map");
  return std::move(*map);
}

Result<std::unique_ptr<KeySender>> XTestKeySender::create(ConnectionShelf& shelf) {
  auto connection = shelf.take();
  if (!connection) return fail(connection.error());
  auto map = check(connection->display());
  if (!map) return fail(map.error());
  std::unique_ptr<XTestKeySender> sender(
      new XTestKeySender(connection->display(), std::move(map).value()));
  sender->owned_ = std::move(connection).value();
  sender->shelf_ = &shelf;
  return std::unique_ptr<KeySender>(std::move(sender));
}

Result<std::unique_ptr<KeySender>> XTestKeySender::create(Display* display) {
  auto map = check(display);
  if (!map) return fail(map.error());
  return std::unique_ptr<KeySender>(new XTestKeySender(display, std::move(map).value()));
}

XTestKeySender::XTestKeySender(Display* display, KeyboardMap map)
    : display_(display), map_(std::move(map)) {}

XTestKeySender::~XTestKeySender() {
  if (owned_ && shelf_ != nullptr) shelf_->put(std::move(*owned_));
}

std::uint32_t XTestKeySender::current_layout() {
  return static_cast<std::uint32_t>(current_group(display_).value_or(map_.current_group()));
}

Result<KeyChord> XTestKeySender::chord_for(const Key& key, std::uint32_t layout,
                                           const std::vector<HeldKey>& held) {
  if (const auto* character = std::get_if<CharacterKey>(&key)) {
    if (character->character == U'v' && terminal_paste_chord_ &&
        holds(held, Key{NamedKey::ShortcutModifier})) {
      return terminal_paste_key();
    }
    return chord_for_character(character->character, layout);
  }
  const NamedKey named = std::get<NamedKey>(key);
  if (named == NamedKey::ShortcutModifier) return shortcut_modifier_chord();
  auto keycode = keycode_for_named(named);
  if (!keycode) return fail(keycode.error());
  return KeyChord{{*keycode}, std::nullopt};
}

bool XTestKeySender::lock_layout(std::uint32_t layout) {
  return lock_group(display_, static_cast<int>(layout));
}

bool XTestKeySender::send_key(Keycode keycode, bool down) {
  return send_key_event(display_, static_cast<KeyCode>(keycode), down);
}

MaybeError XTestKeySender::connection_lost() {
  if (!x11::connection_lost(display_)) return std::nullopt;
  return std::string(kConnectionLost);
}

std::uint64_t XTestKeySender::held_modifiers() {
  const unsigned int held = held_modifier_mask(display_);
  std::uint64_t flags = 0;
  for (const auto& modifier : kFlagModifiers) {
    if ((held & modifier.mask) != 0) flags |= modifier.flag;
  }
  return flags;
}

Result<Keycode> XTestKeySender::keycode_for_named(NamedKey key) {
  const auto* entry = std::find_if(std::begin(kNamedKeySyms), std::end(kNamedKeySyms),
                                   [key](const NamedKeySym& e) { return e.key == key; });
  if (entry == std::end(kNamedKeySyms)) return fail(kPressFailed);
  if (auto stroke = map_.find_keysym(entry->keysym)) return Keycode{stroke->keycode};
  if (entry->modifier != 0) {
    if (auto keycode = map_.key_for_modifier(entry->modifier)) return Keycode{*keycode};
  }
  const char* name = XKeysymToString(entry->keysym);
  return fail(not_in_layout(std::string("the key ") + (name ? name : "?")));
}

// The shift-level modifiers the user holds already stay as they are.
Result<KeyChord> XTestKeySender::chord_for_character(char32_t character, std::uint32_t layout) {
  auto stroke = map_.find_character(character, static_cast<int>(layout));
  if (!stroke)
    return fail(not_in_layout("the character " + common::utf8::describe_character(character)));
  KeyChord chord;
  chord.layout = static_cast<std::uint32_t>(stroke->group);
  const unsigned int held = held_modifier_mask(display_);
  for (unsigned int needed = stroke->level_modifiers & ~held; needed != 0; needed &= needed - 1) {
    const unsigned int bit = needed & (~needed + 1);
    auto modifier_key = map_.key_for_modifier(bit);
    if (!modifier_key) {
      return fail(not_in_layout("a key for the shift level of the character " +
                                common::utf8::describe_character(character)));
    }
    chord.keycodes.push_back(*modifier_key);
  }
  chord.keycodes.push_back(stroke->keycode);
  return chord;
}

// The paste shortcut's modifier is Control, or in a terminal emulator the modifier of the
// family's paste chord; its "v" then becomes the chord's key (see terminal_paste_key).
Result<KeyChord> XTestKeySender::shortcut_modifier_chord() {
  terminal_paste_chord_.reset();
  if (auto terminal = frontmost_terminal(display_)) {
    auto shift = keycode_for_named(NamedKey::Shift);
    if (!shift) return fail(shift.error());
    terminal_paste_chord_ = terminal->paste_chord;
    return KeyChord{{*shift}, std::nullopt};
  }
  auto control = keycode_for_named(NamedKey::Control);
  if (!control) return fail(control.error());
  return KeyChord{{*control}, std::nullopt};
}

Result<KeyChord> XTestKeySender::terminal_paste_key() {
  switch (*terminal_paste_chord_) {
    case linux_desktop::PasteChord::ShiftInsert:
      if (auto stroke = map_.find_keysym(XK_Insert)) {
        return KeyChord{{stroke->keycode}, std::nullopt};
      }
      return fail(not_in_layout("the key Insert"));
  }
  return fail(kPressFailed);
}

bool XTestKeySender::paste_shortcut_reads_primary() {
  return frontmost_terminal(display_).has_value();
}

}  // namespace common::x11
