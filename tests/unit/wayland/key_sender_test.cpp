// What the Wayland key sender types on a keyboard device: the keys of a character, and what it
// refuses on a device that cannot choose the layout (GNOME's remote-desktop keyboard), where the
// wrong character must never be typed.
#include "common/wayland/key_sender.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/clock.h"

#include "test_keymaps.h"

namespace common::wayland {
namespace {

// xkb keycodes of a pc105 evdev keyboard.
constexpr Keycode kKeyA = 38, kKeyV = 55, kKeyLeftShift = 50, kKeyLeftControl = 37;

using test_support::keymap_for;

// Records key events; locks layouts only when told it can.
class FakeDevice final : public KeyDevice {
 public:
  FakeDevice(std::shared_ptr<Keymap> keymap, bool can_lock)
      : keymap_(std::move(keymap)), can_lock_(can_lock) {}
  const Keymap& keymap() const override { return *keymap_; }
  xkb_layout_index_t current_layout() const override { return layout_; }
  bool send_key(xkb_keycode_t keycode, bool down) override {
    events.push_back(down ? static_cast<int>(keycode) : -static_cast<int>(keycode));
    return true;
  }
  bool lock_layout(xkb_layout_index_t layout) override {
    if (!can_lock_) return false;
    layout_ = layout;
    return true;
  }
  bool can_lock_layout() const override { return can_lock_; }
  bool sync() override { return true; }
  bool alive() const override { return true; }

  std::vector<int> events;  // keycode pressed, minus keycode released

 private:
  std::shared_ptr<Keymap> keymap_;
  bool can_lock_;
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
  bool can_lock;
  std::vector<Key> held;  // pressed before, in order
  Key key;
  std::vector<int> events;  // of pressing `key` alone
  const char* error;
};

TEST(WaylandKeySenderTest, KeysOnDevicesThatCanAndCannotChooseTheLayout) {
  const Key a{CharacterKey{U'a'}};
  const Key v{CharacterKey{U'v'}};
  const Key capital_a{CharacterKey{U'A'}};
  const Key control{NamedKey::Control};
  const Key shift{NamedKey::Shift};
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
      {"a shortcut on a layout without its letter goes by key position",
       "ru,us",
       false,
       {control},
       v,
       {kKeyV},
       nullptr},
      {"Shift alone is no shortcut",
       "us,ru",
       false,
       {shift},
       a,
       {},
       "simulating input failed: (the character U+0061 'a' cannot be typed: the desktop does "
       "not tell which of its keyboard layouts is active)"},
      {"a letter among several layouts",
       "us,ru",
       false,
       {},
       a,
       {},
       "simulating input failed: (the character U+0061 'a' cannot be typed: the desktop does "
       "not tell which of its keyboard layouts is active)"},
      {"a virtual keyboard switches to the layout that has it",
       "ru,us",
       true,
       {},
       a,
       {kKeyA},
       nullptr},
  };
  NoSleepClock clock;
  for (const Case& c : cases) {
    auto device = std::make_shared<FakeDevice>(keymap_for(c.layout), c.can_lock);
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
