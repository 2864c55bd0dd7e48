// The XTest keyboard against a two-group layout (us, ru) in a private X session.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "common/clock.h"
#include "common/x11/key_sender.h"
#include "common/x11/keyboard.h"
#include "peer.h"

namespace {

using namespace clipboard_test;

common::Result<std::unique_ptr<common::Keyboard>> keyboard_on(common::x11::ConnectionShelf& shelf,
                                                              common::Clock& clock) {
  auto sender = common::x11::XTestKeySender::create(shelf);
  if (!sender) return common::fail(sender.error());
  return std::unique_ptr<common::Keyboard>(
      new common::SenderKeyboard(std::move(sender).value(), clock));
}

class TwoGroupLayout : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run({"setxkbmap", "-layout", "us,ru"}).status, 0);
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    run({"setxkbmap", "-layout", "us"});
  }

  bool switch_to(int group) {
    XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(group));
    XSync(display_, False);
    return eventually([&] { return common::x11::current_group(display_) == group; });
  }

  Display* display_ = nullptr;
};

// The user may switch layouts between two keys of one request; the synthesizer must come
// back to the group active when it presses a key, not the one active when it was created.
TEST_F(TwoGroupLayout, KeysLeaveTheGroupTheUserSwitchedToMeanwhile) {
  ASSERT_TRUE(switch_to(0));
  common::SystemClock clock;
  common::x11::ConnectionShelf shelf;
  auto synthesizer = keyboard_on(shelf, clock);
  ASSERT_TRUE(synthesizer) << synthesizer.error();

  ASSERT_TRUE(switch_to(1));
  for (char32_t character : {U'\u0444', U'a'}) {  // one in the active group, one in the other
    SCOPED_TRACE(static_cast<unsigned>(character));
    EXPECT_EQ((*synthesizer)->click(common::CharacterKey{character}), std::nullopt);
    XSync(display_, False);
    EXPECT_EQ(common::x11::current_group(display_), 1);
  }
}

// Successive requests share one display connection; the layout must still be the one of each
// request's time, not of the request that opened the connection.
TEST_F(TwoGroupLayout, SynthesizerOnAKeptConnectionReadsTheLayoutAnew) {
  ASSERT_EQ(run({"setxkbmap", "-layout", "us"}).status, 0);
  common::SystemClock clock;
  common::x11::ConnectionShelf shelf;
  const common::Key cyrillic = common::CharacterKey{U'\u0444'};
  {
    auto first = keyboard_on(shelf, clock);
    ASSERT_TRUE(first) << first.error();
    EXPECT_NE((*first)->click(cyrillic), std::nullopt);  // not in a us-only layout
  }
  ASSERT_EQ(run({"setxkbmap", "-layout", "us,ru"}).status, 0);
  auto second = keyboard_on(shelf, clock);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ((*second)->click(cyrillic), std::nullopt);
}

}  // namespace
