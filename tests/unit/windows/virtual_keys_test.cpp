#include "common/windows/virtual_keys.h"

#include <gtest/gtest.h>

namespace {

using common::kFlagControl;
using common::kFlagShift;
using common::NamedKey;
using namespace common::windows;
using Keys = std::vector<VirtualKey>;

TEST(VirtualKeys, EveryNamedKeyButTheShortcutModifierHasOne) {
  for (int k = 0; k <= static_cast<int>(NamedKey::Command); ++k) {
    EXPECT_TRUE(virtual_key_for(static_cast<NamedKey>(k))) << "named key " << k;
  }
  EXPECT_FALSE(virtual_key_for(NamedKey::ShortcutModifier));
}

struct NamedCase {
  NamedKey key;
  VirtualKey expected;
};

class NamedKeys : public testing::TestWithParam<NamedCase> {};

TEST_P(NamedKeys, MapToTheLeftModifiersAndExtendedNavigationKeys) {
  EXPECT_EQ(virtual_key_for(GetParam().key), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NamedKeys,
    testing::Values(NamedCase{NamedKey::Command, {kVkLWin, true}},
                    NamedCase{NamedKey::Option, {kVkLMenu, false}},
                    NamedCase{NamedKey::Control, {kVkLControl, false}},
                    NamedCase{NamedKey::Shift, {kVkLShift, false}},
                    // without the extended flag these are the keypad's (Delete: its "." key)
                    NamedCase{NamedKey::ForwardDelete, {kVkDelete, true}},
                    NamedCase{NamedKey::Home, {kVkHome, true}},
                    NamedCase{NamedKey::PageDown, {kVkNext, true}},
                    NamedCase{NamedKey::LeftArrow, {kVkLeft, true}},
                    NamedCase{NamedKey::Return, {kVkReturn, false}},
                    NamedCase{NamedKey::Backspace, {kVkBack, false}},
                    NamedCase{NamedKey::F12, {0x7B, false}}));

TEST(VirtualKeys, KeycodesCarryTheExtendedFlag) {
  for (VirtualKey key :
       {VirtualKey{kVkDelete, true}, VirtualKey{'A', false}, VirtualKey{0xFE, true}}) {
    EXPECT_EQ(from_keycode(to_keycode(key)), key);
  }
  EXPECT_NE(to_keycode({kVkDelete, true}), to_keycode({kVkDelete, false}));
}

struct ScanCase {
  std::string name;
  std::int16_t scan;
  std::uint64_t held;
  std::optional<Keys> keys;
};

class CharacterScan : public testing::TestWithParam<ScanCase> {};

TEST_P(CharacterScan, PressesTheShiftStateTheLayoutNeeds) {
  EXPECT_EQ(keys_for_character_scan(GetParam().scan, GetParam().held), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, CharacterScan,
    testing::Values(
        ScanCase{"PlainLetter", 0x0041, 0, Keys{{'A', false}}},
        ScanCase{"ShiftedDigit", 0x0131, 0, Keys{{kVkLShift, false}, {'1', false}}},
        // German "@": AltGr, which Windows layouts report as Control+Alt
        ScanCase{"AltGr", 0x0651, 0, Keys{{kVkLControl, false}, {kVkLMenu, false}, {'Q', false}}},
        ScanCase{"ShiftHeldAlready", 0x0131, kFlagShift, Keys{{'1', false}}},
        ScanCase{"OtherModifierHeld", 0x0131, kFlagControl, Keys{{kVkLShift, false}, {'1', false}}},
        ScanCase{"NotInTheLayout", -1, 0, std::nullopt},
        ScanCase{"NeedsHankaku", 0x0841, 0, std::nullopt}),
    [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

}  // namespace
