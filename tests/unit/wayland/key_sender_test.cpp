// What the Wayland key sender types on a keyboard device: the keys of a character, and what it
// refuses on a device that cannot choose the layout (KWin's fake input, the portal, GNOME's
// remote desktop), where the wrong character must never be typed: with the desktop's active
// layout known (KWin tells it) and unknown (mutter tells nothing).
#include "common/wayland/key_sender.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "environment_keymap.h"

namespace common::wayland {
namespace {

// xkb keycodes of a pc105 evdev keyboard.
constexpr Keycode kKeyA = 38, kKeyV = 55, kKeyY = 29, kKeyZ = 52, kKeySlash = 61,
                  kKeyLeftShift = 50, kKeyLeftControl = 37;

// What a device sends: keycode pressed, minus keycode released, kLocked + a layout locked.
using Events = std::vector<int>;
constexpr int kLocked = 1000;

// Records the key events of a device of the kind `Device`.
template <class Device>
class Recording : public Device {
 public:
  explicit Recording(Events& events) : events_(events) {}
  bool send_key(xkb_keycode_t keycode, bool down) override {
    events_.push_back(down ? static_cast<int>(keycode) : -static_cast<int>(keycode));
    return true;
  }
  bool sync() override { return true; }
  bool alive() override { return true; }

 protected:
  Events& events_;
};

// A virtual keyboard's way: it locks whichever layout has the key.
class SwitchingDevice final : public Recording<KeyDevice> {
 public:
  SwitchingDevice(std::shared_ptr<Keymap> keymap, Events& events)
      : Recording(events), keymap_(std::move(keymap)) {}
  const Keymap& keymap() const override { return *keymap_; }
  Result<xkb_layout_index_t> current_layout() override { return layout_; }
  bool switches_layouts() const override { return true; }
  bool lock_layout(xkb_layout_index_t layout) override {
    layout_ = layout;
    events_.push_back(kLocked + static_cast<int>(layout));
    return true;
  }

 private:
  std::shared_ptr<Keymap> keymap_;
  xkb_layout_index_t layout_ = 0;
};

// What a desktop answers when asked for its active layout, as KWin does; counts the questions.
class ScriptedSource final : public LayoutSource {
 public:
  explicit ScriptedSource(Result<xkb_layout_index_t> answer) : answer(std::move(answer)) {}
  Result<xkb_layout_index_t> active_layout(const Keymap&) override {
    ++asked;
    return answer;
  }
  bool layouts_unchanged() override { return true; }

  Result<xkb_layout_index_t> answer;
  int asked = 0;
};

// The desktop types in its active layout (KWin, the portal, mutter), told by the source where
// there is one.
class DesktopDevice final : public Recording<DesktopLayoutDevice> {
 public:
  DesktopDevice(std::shared_ptr<Keymap> keymap, Events& events,
                std::unique_ptr<LayoutSource> source = nullptr)
      : Recording(events) {
    set_keymap(std::move(keymap));
    if (source) set_layout_source(std::move(source));
  }
};

class NoSleepClock final : public Clock {
 public:
  void sleep(std::chrono::microseconds) override {}
  std::chrono::system_clock::time_point now() override { return {}; }
};

// How the device under test comes to its layout.
enum class Layouts { LockedByUs, NotTold, Active0, Active1, AskingFails };

constexpr const char* kAskingFailed =
    "KWin did not tell which of its keyboard layouts is active: "
    "org.freedesktop.DBus.Error.NameHasNoOwner: Name \"org.kde.keyboard\" does not exist";

std::shared_ptr<KeyDevice> make_device(const char* layout, Layouts layouts, Events& events) {
  auto keymap = keymap_for(layout);
  const auto told = [&](Result<xkb_layout_index_t> answer) {
    return std::make_shared<DesktopDevice>(keymap, events,
                                           std::make_unique<ScriptedSource>(std::move(answer)));
  };
  switch (layouts) {
    case Layouts::LockedByUs:
      return std::make_shared<SwitchingDevice>(keymap, events);
    case Layouts::NotTold:
      break;
    case Layouts::Active0:
      return told(0u);
    case Layouts::Active1:
      return told(1u);
    case Layouts::AskingFails:
      return told(fail(kAskingFailed));
  }
  return std::make_shared<DesktopDevice>(keymap, events);
}

SenderKeyboard keyboard_on(
    std::shared_ptr<KeyDevice> device, Clock& clock,
    FrontmostApplication frontmost = [] { return std::optional<std::string>(); }) {
  return SenderKeyboard(std::make_unique<VirtualKeySender>(std::move(device), std::move(frontmost)),
                        clock);
}

struct Case {
  const char* what;
  const char* layout;
  Layouts layouts;
  std::vector<Key> held;  // pressed before, in order
  Key key;
  Events events;      // of pressing `key` alone
  std::string error;  // empty: none
};

std::string refused(const char* character, const std::string& why) {
  return std::string("simulating input failed: (the character ") + character +
         " cannot be typed: " + why + ")";
}
std::string not_in_layout(const char* character) {
  return std::string("simulating input failed: (the character ") + character +
         " is not in the current keyboard layout)";
}

TEST(WaylandKeySenderTest, KeysOnDevicesThatCanAndCannotChooseTheLayout) {
  const Key a{CharacterKey{U'a'}};
  const Key v{CharacterKey{U'v'}};
  const Key z{CharacterKey{U'z'}};
  const Key capital_a{CharacterKey{U'A'}};
  const Key cyrillic_ya{CharacterKey{U'я'}};
  const Key capital_ya{CharacterKey{U'Я'}};
  const Key u_umlaut{CharacterKey{U'ü'}};
  const Key period{CharacterKey{U'.'}};
  const Key comma{CharacterKey{U','}};
  const Key control{NamedKey::Control};
  const Key alt{NamedKey::Option};
  const Key shift{NamedKey::Shift};
  const Key paste_modifier{NamedKey::ShortcutModifier};
  const std::string unknown_a = refused("U+0061 'a'", kLayoutNotTold);
  using L = Layouts;
  const Case cases[] = {
      {"a letter", "us", L::NotTold, {}, a, {kKeyA}, ""},
      {"a capital takes Shift", "us", L::NotTold, {}, capital_a, {kKeyLeftShift, kKeyA}, ""},
      {"a shortcut", "us", L::NotTold, {control}, v, {kKeyV}, ""},
      {"a letter the only layout lacks", "ru", L::NotTold, {}, v, {}, not_in_layout("U+0076 'v'")},
      // Control+V, the paste chord, Alt+Z: the key position, as a person presses them.
      {"a shortcut on a layout without its letter goes by key position",
       "ru,us",
       L::NotTold,
       {control},
       v,
       {kKeyV},
       ""},
      {"the paste chord by key position", "ru,us", L::NotTold, {paste_modifier}, z, {kKeyZ}, ""},
      {"Alt by key position", "ru,us", L::NotTold, {alt}, z, {kKeyZ}, ""},
      // Alone, the key would type whatever the active layout has there.
      {"Shift alone is no shortcut", "us,ru", L::NotTold, {shift}, a, {}, unknown_a},
      {"a letter among several layouts", "us,ru", L::NotTold, {}, a, {}, unknown_a},
      {"a letter of the first of several layouts",
       "ru,us",
       L::NotTold,
       {},
       cyrillic_ya,
       {},
       refused("U+044F 'я'", kLayoutNotTold)},
      {"a layout the desktop cannot tell refuses, naming why",
       "us,ru",
       L::AskingFails,
       {},
       z,
       {},
       refused("U+007A 'z'", kAskingFailed)},
      {"a shortcut needs no layout told", "us,ru", L::AskingFails, {control}, a, {kKeyA}, ""},
      // Where the desktop tells its active layout, a character alone is typed in it or not at all.
      {"a letter of the active first layout", "us,ru", L::Active0, {}, z, {kKeyZ}, ""},
      {"a letter of the active second layout", "us,ru", L::Active1, {}, cyrillic_ya, {kKeyZ}, ""},
      {"a capital of the active second layout",
       "us,ru",
       L::Active1,
       {},
       capital_ya,
       {kKeyLeftShift, kKeyZ},
       ""},
      // Russian has "." and "," on US's "/" key, where US's own keys type "ю" and "б".
      {"punctuation of the active second layout", "us,ru", L::Active1, {}, period, {kKeySlash}, ""},
      {"shifted punctuation of the active second layout",
       "us,ru",
       L::Active1,
       {},
       comma,
       {kKeyLeftShift, kKeySlash},
       ""},
      {"a letter of the inactive layout",
       "us,ru",
       L::Active1,
       {},
       z,
       {},
       not_in_layout("U+007A 'z'")},
      {"a letter of the inactive second layout",
       "us,ru",
       L::Active0,
       {},
       cyrillic_ya,
       {},
       not_in_layout("U+044F 'я'")},
      {"a letter of neither layout",
       "us,ru",
       L::Active1,
       {},
       u_umlaut,
       {},
       not_in_layout("U+00FC 'ü'")},
      {"a shortcut on the active layout without its letter goes by key position",
       "us,ru",
       L::Active1,
       {control},
       a,
       {kKeyA},
       ""},
      // German has Z where US has Y: Control+Z there is the key a German user presses.
      {"a shortcut takes the active layout's key", "us,de", L::Active1, {control}, z, {kKeyY}, ""},
      {"a virtual keyboard switches to the layout that has it and back",
       "ru,us",
       L::LockedByUs,
       {},
       a,
       {kLocked + 1, kKeyA, kLocked + 0},
       ""},
  };
  NoSleepClock clock;
  for (const Case& c : cases) {
    Events events;
    SenderKeyboard keyboard = keyboard_on(make_device(c.layout, c.layouts, events), clock);
    for (const Key& key : c.held) ASSERT_FALSE(keyboard.press(key)) << c.what;
    events.clear();
    MaybeError error = keyboard.press(c.key);
    if (c.error.empty()) {
      EXPECT_FALSE(error) << c.what << ": " << *error;
    } else {
      ASSERT_TRUE(error) << c.what;
      EXPECT_EQ(*error, c.error) << c.what;
    }
    EXPECT_EQ(events, c.events) << c.what;
  }
}

// The user switches layouts at will, also between two keys of one request.
TEST(WaylandKeySenderTest, TheActiveLayoutIsAskedForEveryKey) {
  NoSleepClock clock;
  Events events;
  auto source = std::make_unique<ScriptedSource>(0u);
  ScriptedSource& desktop = *source;
  SenderKeyboard keyboard = keyboard_on(
      std::make_shared<DesktopDevice>(keymap_for("us,ru"), events, std::move(source)), clock);
  const Key z{CharacterKey{U'z'}};
  const Key cyrillic_ya{CharacterKey{U'я'}};
  ASSERT_FALSE(keyboard.press(z));
  ASSERT_FALSE(keyboard.release(z));
  desktop.answer = 1u;
  ASSERT_FALSE(keyboard.press(cyrillic_ya));
  ASSERT_FALSE(keyboard.release(cyrillic_ya));
  EXPECT_TRUE(keyboard.press(z));
  const int z_key = kKeyZ;
  EXPECT_EQ(events, (Events{z_key, -z_key, z_key, -z_key}));
  EXPECT_EQ(desktop.asked, 3);
}

// What the key sender is told: a keymap of one layout needs no asking, and an answer the keymap
// cannot hold is no layout.
TEST(WaylandKeySenderTest, TheDesktopsLayoutIsCheckedAgainstTheKeymap) {
  struct LayoutCase {
    const char* what;
    const char* layout;
    bool has_source;
    Result<xkb_layout_index_t> answer;
    Result<xkb_layout_index_t> expected;
    int asked;
  };
  const LayoutCase cases[] = {
      {"one layout", "us", true, fail("not asked"), 0u, 0},
      {"one layout, no source", "ru", false, 0u, 0u, 0},
      {"several layouts, no source", "us,ru", false, 0u, fail(kLayoutNotTold), 0},
      {"the second of three", "us,ru,de", true, 1u, 1u, 1},
      {"the third of three", "us,ru,de", true, 2u, 2u, 1},
      {"past the keymap's layouts", "us,ru", true, 2u,
       fail("the desktop names layout 2 (counting from 0) as active, and the seat's keymap has 2"),
       1},
      {"the source's failure", "us,ru", true, fail(kAskingFailed), fail(kAskingFailed), 1},
  };
  for (const LayoutCase& c : cases) {
    Events events;
    auto source = std::make_unique<ScriptedSource>(c.answer);
    ScriptedSource& asked = *source;
    DesktopDevice device(keymap_for(c.layout), events, c.has_source ? std::move(source) : nullptr);
    auto layout = device.current_layout();
    ASSERT_EQ(layout.ok(), c.expected.ok()) << c.what;
    if (layout) {
      EXPECT_EQ(*layout, *c.expected) << c.what;
    } else {
      EXPECT_EQ(layout.error(), c.expected.error()) << c.what;
    }
    EXPECT_EQ(asked.asked, c.has_source ? c.asked : 0) << c.what;
  }
}

TEST(WaylandKeySenderTest, TheFrontmostApplicationDecidesThePasteChord) {
  NoSleepClock clock;
  for (const auto& [application, expected] :
       {std::pair<std::optional<std::string>, Events>{"gnome-terminal-server",
                                                      {kKeyLeftControl, kKeyLeftShift}},
        {"konsole", {kKeyLeftControl, kKeyLeftShift}},
        {"e2e_textwin", {kKeyLeftControl}},
        {std::nullopt, {kKeyLeftControl}}}) {
    Events events;
    SenderKeyboard keyboard = keyboard_on(make_device("us", Layouts::NotTold, events), clock,
                                          [name = application] { return name; });
    ASSERT_FALSE(keyboard.press(Key{NamedKey::ShortcutModifier}));
    EXPECT_EQ(events, expected) << application.value_or("nothing");
  }
}

}  // namespace
}  // namespace common::wayland
