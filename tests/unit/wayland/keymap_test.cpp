#include "common/wayland/keymap.h"

#include <gtest/gtest.h>

#include "environment_keymap.h"

namespace common::wayland {
namespace {

// xkb keycodes of a pc105 evdev keyboard.
constexpr xkb_keycode_t kKeyA = 38, kKey1 = 10, kKeyZ = 52, kKeyQ = 24, kKeyReturn = 36,
                        kKeyLeftShift = 50, kKeyLeftControl = 37;

struct CharacterCase {
  const char* layout;
  char32_t character;
  xkb_keycode_t keycode;
  const char* modifier;  // the level modifier it needs, or nullptr
  xkb_layout_index_t layout_index;
};

class CharacterLookup : public testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterLookup, FindsKeyLevelAndLayout) {
  const CharacterCase& c = GetParam();
  auto keymap = keymap_for(c.layout);
  ASSERT_TRUE(keymap);
  auto stroke = keymap->find_character(c.character, 0);
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->keycode, c.keycode);
  EXPECT_EQ(stroke->level_modifiers, c.modifier ? keymap->modifier_mask(c.modifier) : 0u);
  EXPECT_EQ(stroke->layout, c.layout_index);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CharacterLookup,
                         testing::Values(CharacterCase{"us", U'a', kKeyA, nullptr, 0},
                                         CharacterCase{"us", U'A', kKeyA, XKB_MOD_NAME_SHIFT, 0},
                                         CharacterCase{"us", U'!', kKey1, XKB_MOD_NAME_SHIFT, 0},
                                         CharacterCase{"us", U'\n', kKeyReturn, nullptr, 0},
                                         // French AZERTY: "a" is where "q" is on US keyboards.
                                         CharacterCase{"fr", U'a', kKeyQ, nullptr, 0},
                                         // Cyrillic first: Latin letters live in the second layout.
                                         CharacterCase{"ru,us", U'z', kKeyZ, nullptr, 1},
                                         CharacterCase{"ru,us", U'я', kKeyZ, nullptr, 0}));

TEST(Keymap, CharacterOutsideTheLayoutIsNotFound) {
  auto keymap = keymap_for("us");
  ASSERT_TRUE(keymap);
  EXPECT_FALSE(keymap->find_character(U'я', 0));
  EXPECT_FALSE(keymap->find_character(U'中', 0));
}

TEST(Keymap, ModifierKeysAreTheLeftHandOnes) {
  auto keymap = keymap_for("us");
  ASSERT_TRUE(keymap);
  EXPECT_EQ(keymap->key_for_modifier(keymap->modifier_mask(XKB_MOD_NAME_SHIFT)), kKeyLeftShift);
  EXPECT_EQ(keymap->key_for_modifier(keymap->modifier_mask(XKB_MOD_NAME_CTRL)), kKeyLeftControl);
  EXPECT_FALSE(keymap->key_for_modifier(0));
}

TEST(Keymap, TextRoundTripsThroughTheCompositorForm) {
  auto keymap = keymap_for("us");
  ASSERT_TRUE(keymap);
  auto again = Keymap::from_string(keymap->text());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ((*again)->find_character(U'A', 0)->keycode, kKeyA);
  auto broken = Keymap::from_string("not a keymap");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "the keyboard layout cannot be compiled");
}

}  // namespace
}  // namespace common::wayland
