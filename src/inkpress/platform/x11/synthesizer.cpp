#include "inkpress/platform/x11/synthesizer.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bit>

#include "common/linux/app_classes.h"
#include "common/x11/window.h"
#include "common/x11/xtest.h"

namespace inkpress::x11 {
namespace {

constexpr std::uint64_t kEventDelayMs = 20;
constexpr const char* kPressFailed =
    "simulating input failed: (failed creating event to press the key)";
constexpr const char* kReleaseFailed =
    "simulating input failed: (failed creating event to release the key)";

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

// The server went away (its events went nowhere); the request ends with this, the process
// goes on serving what needs no display.
constexpr std::string_view kConnectionLost =
    "simulating input failed: the connection to the X server was lost";

std::string not_in_layout(const std::string& what) {
  return "simulating input failed: (" + what + " is not in the current keyboard layout)";
}

}  // namespace

Result<common::x11::Connection> ConnectionShelf::take() {
  {
    std::lock_guard lock(mutex_);
    if (kept_) {
      common::x11::Connection connection = std::move(*kept_);
      kept_.reset();
      if (connection.alive()) return connection;
    }
  }
  return common::x11::Connection::open();
}

void ConnectionShelf::put(common::x11::Connection connection) {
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

Result<std::unique_ptr<KeyboardSynthesizer>> XTestSynthesizer::create(Clock& clock,
                                                                      ConnectionShelf& shelf) {
  auto connection = shelf.take();
  if (!connection) return fail(connection.error());
  Display* display = connection->display();
  if (!common::x11::has_xtest(display)) {
    return fail("the X server has no XTest extension, so it accepts no synthesized input");
  }
  auto map = common::x11::KeyboardMap::load(display);
  if (!map) return fail("cannot read the keyboard layout: the X server has no usable XKB map");
  return std::unique_ptr<KeyboardSynthesizer>(
      new XTestSynthesizer(std::move(connection).value(), std::move(*map), clock, shelf));
}

XTestSynthesizer::XTestSynthesizer(common::x11::Connection connection, common::x11::KeyboardMap map,
                                   Clock& clock, ConnectionShelf& shelf)
    : connection_(std::move(connection)),
      display_(connection_.display()),
      map_(std::move(map)),
      clock_(clock),
      shelf_(shelf) {}

XTestSynthesizer::~XTestSynthesizer() {
  for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
    release_keycodes(held->keycodes);
  }
  shelf_.put(std::move(connection_));
}

MaybeError XTestSynthesizer::press(const Key& key) {
  clock_.sleep_ms(kEventDelayMs);
  if (!connection_.alive()) return std::string(kConnectionLost);
  Display* display = display_;
  // The user may switch layouts at any time, also between two keys of one request: the group
  // to prefer, and to come back to, is the one active now.
  const int group_before = common::x11::current_group(display).value_or(map_.current_group());
  auto chord = resolve(key, group_before);
  if (!chord) return chord.error();
  const bool switch_group = chord->group && *chord->group != group_before;
  if (switch_group) common::x11::lock_group(display, *chord->group);
  std::vector<KeyCode> pressed;
  MaybeError error;
  for (KeyCode keycode : chord->keycodes) {
    if (!common::x11::send_key_event(display, keycode, true)) {
      error = kPressFailed;
      break;
    }
    pressed.push_back(keycode);
  }
  // The key event carries the group it was typed in; the user's own group comes back at once.
  if (switch_group) common::x11::lock_group(display, group_before);
  if (!error && !connection_.alive()) error = std::string(kConnectionLost);
  if (error) {
    release_keycodes(pressed);
    return error;
  }
  held_.push_back(HeldKey{key, std::move(pressed)});
  return std::nullopt;
}

MaybeError XTestSynthesizer::release(const Key& key) {
  clock_.sleep_ms(kEventDelayMs);
  if (!connection_.alive()) return std::string(kConnectionLost);
  auto held = std::find_if(held_.rbegin(), held_.rend(),
                           [&key](const HeldKey& candidate) { return candidate.key == key; });
  std::vector<KeyCode> keycodes;
  if (held != held_.rend()) {
    keycodes = held->keycodes;
  } else {
    // Not pressed by us: release the key itself, without the level modifiers.
    auto chord = resolve(key, common::x11::current_group(display_).value_or(map_.current_group()));
    if (!chord) return chord.error();
    keycodes = std::holds_alternative<CharacterKey>(key)
                   ? std::vector<KeyCode>{chord->keycodes.back()}
                   : chord->keycodes;
  }
  for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode) {
    if (!common::x11::send_key_event(display_, *keycode, false)) return kReleaseFailed;
  }
  if (held != held_.rend()) held_.erase(std::next(held).base());
  if (!connection_.alive()) return std::string(kConnectionLost);
  return std::nullopt;
}

MaybeError XTestSynthesizer::click(const Key& key) {
  if (auto error = press(key)) return error;
  return release(key);
}

Result<XTestSynthesizer::Chord> XTestSynthesizer::resolve(const Key& key, int group) {
  if (const auto* character = std::get_if<CharacterKey>(&key)) {
    if (character->character == U'v' && terminal_paste_chord_ && holds_shortcut_modifier()) {
      return terminal_paste_key();
    }
    return chord_for_character(character->character, group);
  }
  const NamedKey named = *std::get_if<NamedKey>(&key);
  if (named == NamedKey::ShortcutModifier) return shortcut_modifier_chord();
  auto keycode = keycode_for_named(named);
  if (!keycode) return fail(keycode.error());
  return Chord{{*keycode}, std::nullopt};
}

Result<KeyCode> XTestSynthesizer::keycode_for_named(NamedKey key) {
  const auto* entry = std::find_if(std::begin(kNamedKeySyms), std::end(kNamedKeySyms),
                                   [key](const NamedKeySym& e) { return e.key == key; });
  if (entry == std::end(kNamedKeySyms)) return fail(kPressFailed);
  if (auto stroke = map_.find_keysym(entry->keysym)) return stroke->keycode;
  if (entry->modifier != 0) {
    if (auto keycode = map_.key_for_modifier(entry->modifier)) return *keycode;
  }
  const char* name = XKeysymToString(entry->keysym);
  return fail(not_in_layout(std::string("the key ") + (name ? name : "?")));
}

Result<XTestSynthesizer::Chord> XTestSynthesizer::chord_for_character(char32_t character,
                                                                      int group) {
  auto stroke = map_.find_character(character, group);
  if (!stroke) {
    return fail(not_in_layout("the character " + common::x11::describe_character(character)));
  }
  Chord chord;
  chord.group = stroke->group;
  const unsigned int held = common::x11::held_modifier_mask(display_);
  for (unsigned int needed = stroke->level_modifiers & ~held; needed != 0; needed &= needed - 1) {
    const unsigned int bit = needed & (~needed + 1);
    auto modifier_key = map_.key_for_modifier(bit);
    if (!modifier_key) {
      return fail(not_in_layout("a key for the shift level of the character " +
                                common::x11::describe_character(character)));
    }
    chord.keycodes.push_back(*modifier_key);
  }
  chord.keycodes.push_back(stroke->keycode);
  return chord;
}

// The paste shortcut's modifier is Control, or in a terminal emulator the modifier of the
// family's paste chord; its "v" then becomes the chord's key (see terminal_paste_key).
Result<XTestSynthesizer::Chord> XTestSynthesizer::shortcut_modifier_chord() {
  terminal_paste_chord_.reset();
  if (auto terminal = common::x11::frontmost_terminal(display_)) {
    auto shift = keycode_for_named(NamedKey::Shift);
    if (!shift) return fail(shift.error());
    terminal_paste_chord_ = terminal->paste_chord;
    return Chord{{*shift}, std::nullopt};
  }
  auto control = keycode_for_named(NamedKey::Control);
  if (!control) return fail(control.error());
  return Chord{{*control}, std::nullopt};
}

Result<XTestSynthesizer::Chord> XTestSynthesizer::terminal_paste_key() {
  switch (*terminal_paste_chord_) {
    case common::linux_desktop::PasteChord::ShiftInsert:
      if (auto stroke = map_.find_keysym(XK_Insert)) return Chord{{stroke->keycode}, std::nullopt};
      return fail(not_in_layout("the key Insert"));
  }
  return fail(kPressFailed);
}

bool XTestSynthesizer::holds_shortcut_modifier() const {
  return std::any_of(held_.begin(), held_.end(), [](const HeldKey& held) {
    return held.key == Key{NamedKey::ShortcutModifier};
  });
}

bool XTestSynthesizer::paste_shortcut_reads_primary() {
  return common::x11::frontmost_terminal(display_).has_value();
}

void XTestSynthesizer::release_keycodes(const std::vector<KeyCode>& keycodes) {
  for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode) {
    common::x11::send_key_event(display_, *keycode, false);
  }
}

}  // namespace inkpress::x11
