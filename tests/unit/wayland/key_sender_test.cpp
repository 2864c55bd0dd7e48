#include "common/wayland/key_sender.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "environment_keymap.h"

namespace common::wayland {
namespace {

// A device that records nothing: the sender's choice of keys is what is tested.
class ModelDevice final : public KeyDevice {
 public:
  ModelDevice(std::shared_ptr<Keymap> keymap, bool switches)
      : keymap_(std::move(keymap)), switches_(switches) {}
  const Keymap& keymap() const override { return *keymap_; }
  xkb_layout_index_t current_layout() const override { return 0; }
  bool switches_layouts() const override { return switches_; }
  bool lock_layout(xkb_layout_index_t) override { return switches_; }
  bool send_key(xkb_keycode_t, bool) override { return true; }
  bool sync() override { return true; }
  bool alive() const override { return true; }

 private:
  std::shared_ptr<Keymap> keymap_;
  bool switches_;
};

// xkb keycodes of a pc105 evdev keyboard.
constexpr Keycode kKeyZ = 52, kKeyLeftControl = 37, kKeyLeftAlt = 64, kKeyLeftShift = 50;

struct ChordCase {
  const char* name;
  const char* layout;
  bool device_switches_layouts;  // a virtual keyboard does; KWin's fake input and the portal not
  char32_t character;
  std::vector<HeldKey> held;
  std::vector<Keycode> keycodes;  // empty: an error naming the character
  std::optional<std::uint32_t> chord_layout;
};

class CharacterChord : public testing::TestWithParam<ChordCase> {};

TEST_P(CharacterChord, KeysOfAnotherLayoutOnlyWhereTheyTypeTheCharacterOrAShortcut) {
  const ChordCase& c = GetParam();
  auto keymap = keymap_for(c.layout);
  ASSERT_TRUE(keymap);
  VirtualKeySender sender(std::make_shared<ModelDevice>(keymap, c.device_switches_layouts));
  auto chord = sender.chord_for(CharacterKey{c.character}, 0, c.held);
  if (c.keycodes.empty()) {
    ASSERT_FALSE(chord);
    EXPECT_EQ(chord.error(),
              "simulating input failed: (the character U+007A 'z' is not in the current keyboard "
              "layout)");
    return;
  }
  ASSERT_TRUE(chord) << chord.error();
  EXPECT_EQ(chord->keycodes, c.keycodes);
  EXPECT_EQ(chord->layout, c.chord_layout);
}

const HeldKey kControl{NamedKey::Control, {kKeyLeftControl}};
const HeldKey kPasteModifier{NamedKey::ShortcutModifier, {kKeyLeftControl}};
const HeldKey kAlt{NamedKey::Option, {kKeyLeftAlt}};
const HeldKey kShift{NamedKey::Shift, {kKeyLeftShift}};

INSTANTIATE_TEST_SUITE_P(
    Devices, CharacterChord,
    testing::Values(
        // A virtual keyboard switches to the layout that has the character, as before.
        ChordCase{"VirtualKeyboardSwitches", "ru,us", true, U'z', {}, {kKeyZ}, 1u},
        // Alone, the key would type "я": an honest error instead.
        ChordCase{"FakeInputAlone", "ru,us", false, U'z', {}, {}, std::nullopt},
        ChordCase{"FakeInputWithShiftOnly", "ru,us", false, U'z', {kShift}, {}, std::nullopt},
        // Control+V, the paste chord, Alt+Z: the key position, as a person presses them.
        ChordCase{"FakeInputUnderControl", "ru,us", false, U'z', {kControl}, {kKeyZ}, std::nullopt},
        ChordCase{
            "FakeInputPasteChord", "ru,us", false, U'z', {kPasteModifier}, {kKeyZ}, std::nullopt},
        ChordCase{"FakeInputUnderAlt", "ru,us", false, U'z', {kAlt}, {kKeyZ}, std::nullopt},
        // In the current layout nothing changes.
        ChordCase{"FakeInputCurrentLayout", "ru,us", false, U'я', {}, {kKeyZ}, 0u},
        ChordCase{"FakeInputUsLayout", "us", false, U'z', {}, {kKeyZ}, 0u}),
    [](const testing::TestParamInfo<ChordCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace common::wayland
