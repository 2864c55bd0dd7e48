// SenderKeyboard over a recording key sender: what goes down comes up once, in the right order,
// whatever fails on the way; and the copy shortcut.
#include "common/keyboard/sender_keyboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace common {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct SentLog {
  std::vector<std::string> events;
  std::vector<std::int64_t> sleeps_us;
};

// Keys of a small layout: "a" on 38, "A" is Shift (50) + 38, "c" on 31 (a Dvorak-like position),
// "ф" on 40 in layout 1, Control on 37.
class RecordingSender final : public KeySender {
 public:
  explicit RecordingSender(SentLog& log) : log_(log) {}

  std::set<std::pair<Keycode, bool>> failing;  // (keycode, down) the system refuses
  std::uint64_t user_holds = 0;
  bool lost = false;
  bool has_c = true;
  std::optional<Keycode> c_position;  // the sender's own C key position, where it has one

  std::uint32_t current_layout() override { return layout_; }
  Result<KeyChord> chord_for(const Key& key, std::uint32_t, const std::vector<HeldKey>&) override {
    if (key == Key{NamedKey::Control}) return KeyChord{{37}, std::nullopt};
    if (key == Key{NamedKey::Shift}) return KeyChord{{50}, std::nullopt};
    if (key == Key{CharacterKey{U'a'}}) return KeyChord{{38}, 0u};
    if (key == Key{CharacterKey{U'A'}}) return KeyChord{{50, 38}, 0u};
    if (key == Key{CharacterKey{U'c'}} && has_c) return KeyChord{{31}, 0u};
    if (key == Key{CharacterKey{U'\u0444'}}) return KeyChord{{40}, 1u};
    return fail("not in the layout");
  }
  bool lock_layout(std::uint32_t layout) override {
    log_.events.push_back("layout " + std::to_string(layout));
    layout_ = layout;
    return true;
  }
  bool send_key(Keycode keycode, bool down) override {
    if (failing.count({keycode, down}) != 0) return false;
    log_.events.push_back((down ? "down " : "up ") + std::to_string(keycode));
    return true;
  }
  MaybeError connection_lost() override {
    if (lost) return std::string("connection lost");
    return std::nullopt;
  }
  void wait_until_handled() override { log_.events.push_back("handled"); }
  std::uint64_t held_modifiers() override { return user_holds; }
  Keycode c_key_position() override { return c_position.value_or(KeySender::c_key_position()); }

 private:
  SentLog& log_;
  std::uint32_t layout_ = 0;
};

class RecordingClock final : public Clock {
 public:
  explicit RecordingClock(SentLog& log) : log_(log) {}
  void sleep(std::chrono::microseconds span) override { log_.sleeps_us.push_back(span.count()); }
  std::chrono::system_clock::time_point now() override { return {}; }

 private:
  SentLog& log_;
};

class SenderKeyboardTest : public ::testing::Test {
 protected:
  SenderKeyboardTest() {
    auto sender = std::make_unique<RecordingSender>(log_);
    sender_ = sender.get();
    keyboard_ = std::make_unique<SenderKeyboard>(std::move(sender), clock_);
  }

  SentLog log_;
  RecordingClock clock_{log_};
  RecordingSender* sender_ = nullptr;
  std::unique_ptr<SenderKeyboard> keyboard_;
};

TEST_F(SenderKeyboardTest, DiscardReleasesWhatIsHeldNewestFirstAndOnlyOnce) {
  ASSERT_EQ(keyboard_->press(NamedKey::Control), std::nullopt);
  ASSERT_EQ(keyboard_->press(CharacterKey{U'A'}), std::nullopt);
  ASSERT_EQ(keyboard_->press(CharacterKey{U'a'}), std::nullopt);
  ASSERT_EQ(keyboard_->release(CharacterKey{U'a'}), std::nullopt);
  keyboard_.reset();
  EXPECT_THAT(log_.events, ElementsAre("down 37", "down 50", "down 38", "down 38", "up 38", "up 38",
                                       "up 50", "up 37"));
  // 20 ms before each of the four calls; none while discarding.
  EXPECT_THAT(log_.sleeps_us, ElementsAre(20000, 20000, 20000, 20000));
}

TEST_F(SenderKeyboardTest, KeyThatCannotGoDownIsReleasedAtOnceAndNotHeld) {
  sender_->failing = {{38, true}};
  EXPECT_EQ(keyboard_->press(CharacterKey{U'A'}),
            "simulating input failed: (failed creating event to press the key)");
  keyboard_.reset();
  EXPECT_THAT(log_.events, ElementsAre("down 50", "up 50"));
}

TEST_F(SenderKeyboardTest, KeyWhoseReleaseFailedIsReleasedAgainOnDiscard) {
  ASSERT_EQ(keyboard_->press(NamedKey::Control), std::nullopt);
  sender_->failing = {{37, false}};
  EXPECT_EQ(keyboard_->release(NamedKey::Control),
            "simulating input failed: (failed creating event to release the key)");
  sender_->failing.clear();
  keyboard_.reset();
  EXPECT_THAT(log_.events, ElementsAre("down 37", "up 37"));
}

TEST_F(SenderKeyboardTest, KeyNotPressedByUsIsReleasedWithoutItsLevelModifiers) {
  EXPECT_EQ(keyboard_->release(CharacterKey{U'A'}), std::nullopt);
  EXPECT_EQ(keyboard_->release(NamedKey::Shift), std::nullopt);
  EXPECT_EQ(keyboard_->release(CharacterKey{U'z'}), "not in the layout");
  EXPECT_THAT(log_.events, ElementsAre("up 38", "up 50"));
}

TEST_F(SenderKeyboardTest, KeyOfAnotherLayoutIsTypedThereAndTheUsersLayoutComesBack) {
  ASSERT_EQ(keyboard_->click(CharacterKey{U'\u0444'}), std::nullopt);
  EXPECT_THAT(log_.events, ElementsAre("layout 1", "down 40", "layout 0", "up 40"));
}

TEST_F(SenderKeyboardTest, LostConnectionFailsEveryKeyWithItsReason) {
  sender_->lost = true;
  EXPECT_EQ(keyboard_->press(CharacterKey{U'a'}), "connection lost");
  EXPECT_EQ(keyboard_->release(CharacterKey{U'a'}), "connection lost");
  EXPECT_EQ(keyboard_->send_copy_shortcut(), CopyShortcutResult::KeyDownFailed);
  EXPECT_THAT(log_.events, IsEmpty());
}

TEST_F(SenderKeyboardTest, CopyShortcut) {
  struct Case {
    const char* name;
    std::uint64_t user_holds;
    bool press_held_too;
    bool has_c;
    std::set<std::pair<Keycode, bool>> failing;
    CopyShortcutResult result;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"control and the key typing c",
       0,
       false,
       true,
       {},
       CopyShortcutResult::Sent,
       {"down 37", "down 31", "up 31", "up 37", "handled", "discard"}},
      {"layout without c: the C key's position",
       0,
       false,
       false,
       {},
       CopyShortcutResult::Sent,
       {"down 37", "down 54", "up 54", "up 37", "handled", "discard"}},
      {"control the user holds is left alone",
       kFlagControl,
       false,
       true,
       {},
       CopyShortcutResult::Sent,
       {"down 31", "up 31", "handled", "discard"}},
      {"another of our processes may hold it: pressed all the same",
       kFlagControl,
       true,
       true,
       {},
       CopyShortcutResult::Sent,
       {"down 37", "down 31", "up 31", "up 37", "handled", "discard"}},
      {"shift the user holds does not matter",
       kFlagShift,
       false,
       true,
       {},
       CopyShortcutResult::Sent,
       {"down 37", "down 31", "up 31", "up 37", "handled", "discard"}},
      {"key down refused: control comes up again",
       0,
       false,
       true,
       {{31, true}},
       CopyShortcutResult::KeyDownFailed,
       {"down 37", "up 37", "discard"}},
      {"key up refused: released again on discard",
       0,
       false,
       true,
       {{31, false}},
       CopyShortcutResult::KeyUpFailed,
       {"down 37", "down 31", "up 37", "handled", "discard", "up 31"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SentLog log;
    RecordingClock clock(log);
    auto sender = std::make_unique<RecordingSender>(log);
    sender->user_holds = c.user_holds;
    sender->has_c = c.has_c;
    sender->failing = c.failing;
    RecordingSender* raw = sender.get();
    {
      SenderKeyboard keyboard(std::move(sender), clock);
      if (c.press_held_too) keyboard.press_held_modifiers_too();
      EXPECT_EQ(keyboard.send_copy_shortcut(), c.result);
      log.events.push_back("discard");
      raw->failing.clear();
    }
    EXPECT_EQ(log.events, c.events);
  }
}

TEST(ClockUnits, MillisecondsAndSecondsBecomeMicroseconds) {
  SentLog log;
  RecordingClock clock(log);
  clock.sleep_ms(20);
  clock.sleep_seconds(0.05);
  clock.sleep_seconds(0.000'000'4);
  clock.sleep_seconds(-1);
  clock.sleep_ms(UINT64_MAX);  // beyond the range: the longest span there is, never a wrap
  EXPECT_THAT(log.sleeps_us,
              ElementsAre(20000, 50000, 0, 0, std::chrono::microseconds::max().count()));
}

// A system that numbers its keys otherwise (Windows: virtual keys) names its own C position.
TEST(SenderKeyboardCopyKey, LayoutWithoutCTakesTheSendersCPosition) {
  SentLog log;
  RecordingClock clock(log);
  auto sender = std::make_unique<RecordingSender>(log);
  sender->has_c = false;
  sender->c_position = 0x43;
  {
    SenderKeyboard keyboard(std::move(sender), clock);
    EXPECT_EQ(keyboard.send_copy_shortcut(), CopyShortcutResult::Sent);
  }
  EXPECT_THAT(log.events, ElementsAre("down 37", "down 67", "up 67", "up 37", "handled"));
}

}  // namespace
}  // namespace common
