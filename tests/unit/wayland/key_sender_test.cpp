// What the Wayland key sender types on a keyboard device: the keys of a character, and what it
// refuses on a device that cannot choose the layout (KWin's fake input, the portal, GNOME's
// remote desktop), where the wrong character must never be typed.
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
constexpr Keycode kKeyA = 38, kKeyV = 55, kKeyZ = 52, kKeyLeftShift = 50, kKeyLeftControl = 37,
                  kKeyLeftAlt = 64;

// Records key events, and layout locks as events of their own; locks layouts only when told it
// can.
class FakeDevice final : public KeyDevice {
 public:
  FakeDevice(std::shared_ptr<Keymap> keymap, bool switches)
      : keymap_(std::move(keymap)), switches_(switches) {}
  const Keymap& keymap() const override { return *keymap_; }
  xkb_layout_index_t current_layout() const override { return layout_; }
  bool switches_layouts() const override { return switches_; }
  bool lock_layout(xkb_layout_index_t layout) override {
    if (!switches_) return false;
    layout_ = layout;
    events.push_back(kLocked + static_cast<int>(layout));
    return true;
  }
  bool send_key(xkb_keycode_t keycode, bool down) override {
    events.push_back(down ? static_cast<int>(keycode) : -static_cast<int>(keycode));
    return true;
  }
  bool sync() override { return true; }
  bool alive() const override { return true; }

  static constexpr int kLocked = 1000;  // plus the layout locked
  std::vector<int> events;              // keycode pressed, minus keycode released

 private:
  std::shared_ptr<Keymap> keymap_;
  bool switches_;
  xkb_layout_index_t layout_ = 0;
};

class NoSleepClock final : public Clock {
 public:
  void sleep(std::chrono::microseconds) override {}
  std::chrono::system_clock::time_point now() override { return {}; }
};

struct Case {
  const char* what;
  const char* layout;
  bool switches;          // a virtual keyboard does; fake input, the portal and mutter not
  std::vector<Key> held;  // pressed before, in order
  Key key;
  std::vector<int> events;  // of pressing `key` alone
  const char* error;
};

constexpr const char* kUnknownLayout =
    "simulating input failed: (the character U+0061 'a' cannot be typed: the desktop does not "
    "tell which of its keyboard layouts is active)";

TEST(WaylandKeySenderTest, KeysOnDevicesThatCanAndCannotChooseTheLayout) {
  const Key a{CharacterKey{U'a'}};
  const Key v{CharacterKey{U'v'}};
  const Key z{CharacterKey{U'z'}};
  const Key capital_a{CharacterKey{U'A'}};
  const Key cyrillic_ya{CharacterKey{U'я'}};
  const Key control{NamedKey::Control};
  const Key alt{NamedKey::Option};
  const Key shift{NamedKey::Shift};
  const Key paste_modifier{NamedKey::ShortcutModifier};
  constexpr int kLocked = FakeDevice::kLocked;
  const Case cases[] = {
      {"a letter", "us", false, {}, a, {kKeyA}, nullptr},
      {"a capital takes Shift", "us", false, {}, capital_a, {kKeyLeftShift, kKeyA}, nullptr},
      {"a shortcut", "us", false, {control}, v, {kKeyV}, nullptr},
      {"a letter the only layout lacks",
       "ru",
       false,
       {},
       v,
       {},
       "simulating input failed: (the character U+0076 'v' is not in the current keyboard "
       "layout)"},
      // Control+V, the paste chord, Alt+Z: the key position, as a person presses them.
      {"a shortcut on a layout without its letter goes by key position",
       "ru,us",
       false,
       {control},
       v,
       {kKeyV},
       nullptr},
      {"the paste chord by key position", "ru,us", false, {paste_modifier}, z, {kKeyZ}, nullptr},
      {"Alt by key position", "ru,us", false, {alt}, z, {kKeyZ}, nullptr},
      // Alone, the key would type whatever the active layout has there.
      {"Shift alone is no shortcut", "us,ru", false, {shift}, a, {}, kUnknownLayout},
      {"a letter among several layouts", "us,ru", false, {}, a, {}, kUnknownLayout},
      {"a letter of the first of several layouts",
       "ru,us",
       false,
       {},
       cyrillic_ya,
       {},
       "simulating input failed: (the character U+044F 'я' cannot be typed: the desktop does "
       "not tell which of its keyboard layouts is active)"},
      {"a virtual keyboard switches to the layout that has it and back",
       "ru,us",
       true,
       {},
       a,
       {kLocked + 1, kKeyA, kLocked + 0},
       nullptr},
  };
  NoSleepClock clock;
  for (const Case& c : cases) {
    auto device = std::make_shared<FakeDevice>(keymap_for(c.layout), c.switches);
    SenderKeyboard keyboard(
        std::make_unique<VirtualKeySender>(device, [] { return std::optional<std::string>(); }),
        clock);
    for (const Key& key : c.held) ASSERT_FALSE(keyboard.press(key)) << c.what;
    device->events.clear();
    MaybeError error = keyboard.press(c.key);
    if (c.error == nullptr) {
      EXPECT_FALSE(error) << c.what << ": " << *error;
    } else {
      ASSERT_TRUE(error) << c.what;
      EXPECT_EQ(*error, c.error) << c.what;
    }
    EXPECT_EQ(device->events, c.events) << c.what;
  }
}

TEST(WaylandKeySenderTest, TheFrontmostApplicationDecidesThePasteChord) {
  NoSleepClock clock;
  for (const auto& [application, events] :
       {std::pair<std::optional<std::string>, std::vector<int>>{"gnome-terminal-server",
                                                                {kKeyLeftControl, kKeyLeftShift}},
        {"konsole", {kKeyLeftControl, kKeyLeftShift}},
        {"e2e_textwin", {kKeyLeftControl}},
        {std::nullopt, {kKeyLeftControl}}}) {
    auto device = std::make_shared<FakeDevice>(keymap_for("us"), false);
    SenderKeyboard keyboard(
        std::make_unique<VirtualKeySender>(device, [name = application] { return name; }), clock);
    ASSERT_FALSE(keyboard.press(Key{NamedKey::ShortcutModifier}));
    EXPECT_EQ(device->events, events) << application.value_or("nothing");
  }
}

}  // namespace
}  // namespace common::wayland
