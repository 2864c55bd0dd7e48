#include "inkpress/platform/macos/event_synthesizer.h"
#include "inkpress/keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace inkpress::mac {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint16_t kCommand = 0x37;
constexpr std::uint16_t kShift = 0x38;
constexpr std::uint16_t kKeyV = 0x09;
constexpr std::uint16_t kKey1 = 0x12;

struct PostedEvent {
  std::uint16_t code;
  bool key_down;
  std::uint64_t flags;
  bool operator==(const PostedEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PostedEvent& event) {
  return out << "{0x" << std::hex << event.code << (event.key_down ? " down" : " up") << " flags 0x"
             << event.flags << std::dec << "}";
}

// What the system side saw, kept outside the poster because the synthesizer owns the poster.
struct SystemRecord {
  std::vector<PostedEvent> posted;
  std::vector<std::uint64_t> sleeps;
  // Events that cannot be made: (code, key_down).
  std::set<std::pair<std::uint16_t, bool>> failing;
  // What the two layouts type; by default a tiny US-like layout: "v" unshifted, "!" only with
  // Shift.
  std::map<char32_t, LayoutKey> current_layout{{U'v', {kKeyV, false}}, {U'!', {kKey1, true}}};
  std::map<char32_t, LayoutKey> ascii_capable_layout = current_layout;
};

class RecordingPoster final : public KeyEventPoster {
 public:
  explicit RecordingPoster(SystemRecord& record) : record_(record) {}

  std::optional<LayoutKey> key_for_character(char32_t character, KeyboardLayout layout) override {
    const auto& keys =
        layout == KeyboardLayout::Current ? record_.current_layout : record_.ascii_capable_layout;
    const auto found = keys.find(character);
    if (found == keys.end()) return std::nullopt;
    return found->second;
  }

  bool post(std::uint16_t code, bool key_down, std::uint64_t modifier_flags) override {
    if (record_.failing.count({code, key_down}) != 0) return false;
    record_.posted.push_back({code, key_down, modifier_flags});
    return true;
  }

 private:
  SystemRecord& record_;
};

class RecordingClock final : public Clock {
 public:
  explicit RecordingClock(SystemRecord& record) : record_(record) {}
  void sleep(std::chrono::microseconds span) override {
    record_.sleeps.push_back(static_cast<std::uint64_t>(span.count() / 1000));
  }
  std::chrono::system_clock::time_point now() override { return {}; }

 private:
  SystemRecord& record_;
};

class EventSynthesizerTest : public ::testing::Test {
 protected:
  std::unique_ptr<EventSynthesizer> make_synthesizer() {
    return std::make_unique<EventSynthesizer>(std::make_unique<RecordingPoster>(record_), clock_);
  }

  SystemRecord record_;
  RecordingClock clock_{record_};
};

TEST_F(EventSynthesizerTest, PasteChordCarriesCommandOnTheLetterAndWaitsBeforeEveryEvent) {
  auto synthesizer = make_synthesizer();
  EXPECT_EQ(synthesizer->press(NamedKey::ShortcutModifier), std::nullopt);
  EXPECT_EQ(synthesizer->click(CharacterKey{U'v'}), std::nullopt);
  EXPECT_EQ(synthesizer->release(NamedKey::ShortcutModifier), std::nullopt);
  synthesizer.reset();

  EXPECT_THAT(record_.posted, ElementsAre(PostedEvent{kCommand, true, kEventFlagCommand},
                                          PostedEvent{kKeyV, true, kEventFlagCommand},
                                          PostedEvent{kKeyV, false, kEventFlagCommand},
                                          PostedEvent{kCommand, false, 0}));
  EXPECT_THAT(record_.sleeps, ElementsAre(20, 20, 20, 20));
}

TEST_F(EventSynthesizerTest, ShiftedCharacterAddsShiftToItsOwnEventsOnly) {
  auto synthesizer = make_synthesizer();
  ASSERT_EQ(synthesizer->press(NamedKey::Control), std::nullopt);
  ASSERT_EQ(synthesizer->click(CharacterKey{U'!'}), std::nullopt);
  ASSERT_EQ(synthesizer->click(CharacterKey{U'v'}), std::nullopt);
  synthesizer.reset();

  EXPECT_THAT(
      record_.posted,
      ElementsAre(PostedEvent{0x3B, true, kEventFlagControl},
                  PostedEvent{kKey1, true, kEventFlagControl | kEventFlagShift},
                  PostedEvent{kKey1, false, kEventFlagControl | kEventFlagShift},
                  PostedEvent{kKeyV, true, kEventFlagControl},
                  PostedEvent{kKeyV, false, kEventFlagControl}, PostedEvent{0x3B, false, 0}));
}

TEST_F(EventSynthesizerTest, DestructionReleasesHeldKeysMostRecentFirstAndEachOnce) {
  auto synthesizer = make_synthesizer();
  // "cmd" and "command" in one modifier list press Command twice.
  ASSERT_EQ(synthesizer->press(NamedKey::Command), std::nullopt);
  ASSERT_EQ(synthesizer->press(NamedKey::Shift), std::nullopt);
  ASSERT_EQ(synthesizer->press(NamedKey::Command), std::nullopt);
  record_.posted.clear();
  synthesizer.reset();

  EXPECT_THAT(record_.posted, ElementsAre(PostedEvent{kCommand, false, kEventFlagShift},
                                          PostedEvent{kShift, false, 0}));
}

TEST_F(EventSynthesizerTest, FailedPressIsNotHeldAndFailedReleaseIsRetriedOnDestruction) {
  auto synthesizer = make_synthesizer();
  record_.failing.insert({kShift, true});
  EXPECT_EQ(synthesizer->press(NamedKey::Shift),
            "simulating input failed: (failed creating event to press the key)");

  ASSERT_EQ(synthesizer->press(NamedKey::Command), std::nullopt);
  record_.failing.insert({kCommand, false});
  EXPECT_EQ(synthesizer->release(NamedKey::Command),
            "simulating input failed: (failed creating event to release the key)");
  // The key still counts as held: later events keep its flag.
  record_.failing.clear();
  ASSERT_EQ(synthesizer->click(CharacterKey{U'v'}), std::nullopt);
  record_.posted.clear();
  synthesizer.reset();

  EXPECT_THAT(record_.posted, ElementsAre(PostedEvent{kCommand, false, 0}));
}

TEST_F(EventSynthesizerTest, FailedKeyDownOfAClickSendsNoKeyUp) {
  auto synthesizer = make_synthesizer();
  record_.failing.insert({kKeyV, true});
  EXPECT_EQ(synthesizer->click(CharacterKey{U'v'}),
            "simulating input failed: (failed creating event to press the key)");
  synthesizer.reset();
  EXPECT_THAT(record_.posted, IsEmpty());
}

TEST_F(EventSynthesizerTest, CharacterMissingFromTheLayoutFailsWithoutAnyEvent) {
  auto synthesizer = make_synthesizer();
  EXPECT_EQ(synthesizer->click(CharacterKey{U'\u00e9'}),
            "simulating input failed: (no key of the current keyboard layout types U+00E9)");
  synthesizer.reset();
  EXPECT_THAT(record_.posted, IsEmpty());
  EXPECT_THAT(record_.sleeps, IsEmpty());
}

// Command shortcuts are matched against the ASCII-capable layout, so while Command is held a
// character the current layout lacks comes from that layout, and "v" at last from its position.
TEST_F(EventSynthesizerTest, ShortcutCharactersFallBackToTheAsciiCapableLayoutThenThePosition) {
  constexpr std::uint16_t kDvorakV = 0x2F;
  constexpr std::uint16_t kCyrillicEf = 0x00;
  const std::map<char32_t, LayoutKey> russian{{U'\u0444', {kCyrillicEf, false}}};
  const std::map<char32_t, LayoutKey> dvorak{{U'v', {kDvorakV, false}}, {U'a', {0x00, false}}};
  const std::string missing_v =
      "simulating input failed: (no key of the current keyboard layout types U+0076)";
  struct Case {
    std::string name;
    std::map<char32_t, LayoutKey> current;
    std::map<char32_t, LayoutKey> ascii_capable;
    bool command_held;
    char32_t character;
    std::optional<std::uint16_t> code;  // nothing: the click fails with `error`
    std::string error;
  };
  const Case cases[] = {
      {"current layout types it", dvorak, {}, true, U'v', kDvorakV, ""},
      {"current wins over ascii-capable",
       dvorak,
       {{U'v', {0x11, false}}},
       true,
       U'v',
       kDvorakV,
       ""},
      {"ascii-capable layout", russian, dvorak, true, U'v', kDvorakV, ""},
      {"ascii-capable, other letter", russian, dvorak, true, U'a', 0x00, ""},
      {"V key position", russian, russian, true, U'v', kAnsiVKeyCode, ""},
      {"no fallback without Command", russian, dvorak, false, U'v', std::nullopt, missing_v},
      {"position only for v", russian, russian, true, U'a', std::nullopt,
       "simulating input failed: (no key of the current keyboard layout types U+0061)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record_ = SystemRecord{};
    record_.current_layout = c.current;
    record_.ascii_capable_layout = c.ascii_capable;
    auto synthesizer = make_synthesizer();
    if (c.command_held) {
      ASSERT_EQ(synthesizer->press(NamedKey::ShortcutModifier), std::nullopt);
    }
    record_.posted.clear();
    const MaybeError error = synthesizer->click(CharacterKey{c.character});
    if (!c.code) {
      EXPECT_EQ(error, c.error);
      EXPECT_THAT(record_.posted, IsEmpty());
      continue;
    }
    EXPECT_EQ(error, std::nullopt);
    const std::uint64_t flags = c.command_held ? kEventFlagCommand : 0;
    EXPECT_THAT(record_.posted,
                ElementsAre(PostedEvent{*c.code, true, flags}, PostedEvent{*c.code, false, flags}));
  }
}

// A layout given as a table: (code, shift) -> typed text.
TypedByKey layout_of(std::map<std::pair<std::uint16_t, bool>, std::u16string> keys) {
  return [keys = std::move(keys)](std::uint16_t code, bool shift) {
    auto found = keys.find({code, shift});
    return found == keys.end() ? std::u16string() : found->second;
  };
}

TEST(FindKeyTyping, PrefersMainKeysUnshiftedThenShiftedAndTheKeypadLast) {
  const TypedByKey layout = layout_of({
      {{0x12, false}, u"1"},
      {{0x12, true}, u"!"},
      {{0x43, false}, u"*"},  // keypad: types "*" without Shift
      {{0x1C, true}, u"*"},   // main row: "*" with Shift
      {{0x45, false}, u"+"},  // "+" only on the keypad
      {{0x52, true}, u"0"},   // keypad 0 with Shift, behind the main row's unshifted key
      {{0x1D, false}, u"0"},
      {{0x00, true}, u"A"},
      {{0x01, false}, u"\U0001F600"},
      {{0x02, false}, u"ab"},  // more than one character never matches one of them
  });
  struct Case {
    char32_t character;
    std::optional<std::uint16_t> code;
    bool needs_shift;
  };
  const Case cases[] = {
      {U'1', 0x12, false},          {U'!', 0x12, true},          {U'*', 0x1C, true},
      {U'+', 0x45, false},          {U'0', 0x1D, false},         {U'A', 0x00, true},
      {U'\U0001F600', 0x01, false}, {U'a', std::nullopt, false}, {U'?', std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    const auto found = find_key_typing(c.character, layout);
    ASSERT_EQ(found.has_value(), c.code.has_value());
    if (!found) continue;
    EXPECT_EQ(found->code, *c.code);
    EXPECT_EQ(found->needs_shift, c.needs_shift);
  }
}

TEST(VirtualKeyCode, ShortcutModifierIsTheCommandKey) {
  EXPECT_EQ(mac_virtual_key_code(NamedKey::ShortcutModifier),
            mac_virtual_key_code(NamedKey::Command));
  EXPECT_EQ(modifier_flag_of(mac_virtual_key_code(NamedKey::ShortcutModifier)), kEventFlagCommand);
}

}  // namespace
}  // namespace inkpress::mac
