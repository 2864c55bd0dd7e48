#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inkpress/restore.h"
#include "inkpress/sequence.h"
#include "inkpress/stop.h"
#include "support/captured_streams.h"
#include "support/fake_platform.h"

namespace inkpress {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

testing::ClipboardContent text_content(std::string text) {
  return {std::move(text), std::nullopt, std::nullopt};
}

const std::vector<std::string> kPasteEvents = {"set_text 3", "key_down ShortcutModifier",
                                               "key_down v", "key_up v", "key_up ShortcutModifier"};

// A stop ends the request at its next action or host pause: what is under way finishes, nothing
// queued is typed, held keys are up, and the answer names the signal. The pastes that were typed
// get the earlier clipboard back, here at the exit that follows.
TEST(Stop, EndsTheRequestAtItsNextActionOrPause) {
  struct Case {
    const char* name;
    std::uint64_t stop_at_ms;
    std::uint64_t ends_at_ms;
    std::vector<std::string> answers;
    std::vector<std::string> events;  // then the restore's write, when the paste was typed
  };
  const std::string progress = R"({"type":"progress","completed":0,"total":3})";
  // The first paste waits 50 ms, then takes 274 ms; the wait runs from 324 ms to 5324 ms.
  const Case cases[] = {
      {"during the first paste's wait_before_ms", 10, 10, {}, {}},
      {"during the first paste's keys: it is finished", 100, 324, {progress}, kPasteEvents},
      {"during the wait", 1000, 1000, {progress}, kPasteEvents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    testing::VirtualClock& clock = fake.virtual_clock();
    clock.control_background_threads();
    testing::CapturedStreams streams(&fake.clock());
    fake.set_clipboard(text_content("original"));
    {
      testing::StopAt stop(clock, c.stop_at_ms);
      const auto generation = CLIPBOARD_RESTORE_GENERATION.load();
      EXPECT_EQ(execute_sequence({PasteText{"one", std::nullopt, 50}, Wait{5000},
                                  PasteText{"two", std::nullopt, 50}},
                                 fake),
                "Stopped by SIGTERM");
      EXPECT_EQ(clock.elapsed_ms(), c.ends_at_ms);
      // A restore thread is scheduled once a paste was typed; it must be asleep on the clock
      // before time moves on.
      EXPECT_EQ(CLIPBOARD_RESTORE_GENERATION.load() != generation, !c.events.empty());
      if (CLIPBOARD_RESTORE_GENERATION.load() != generation) {
        ASSERT_TRUE(clock.wait_for_background_sleepers(1));
      }
      EXPECT_THAT(streams.answer_lines(), ElementsAreArray(c.answers));
      EXPECT_THAT(fake.event_names(), ElementsAreArray(c.events));
      EXPECT_THAT(fake.held_keys(), IsEmpty());
      EXPECT_THAT(streams.log_messages(), Contains(::testing::StartsWith("Stopped by SIGTERM")));
      restore_pending_before_exit(fake);
    }
    EXPECT_EQ(fake.clipboard().text, "original");
    const auto events = fake.event_names();
    if (!c.events.empty()) {
      EXPECT_EQ(events.back(), "set_text 8");
    }
    // Restore threads left asleep find nothing to do.
    const std::size_t written = events.size();
    EXPECT_TRUE(clock.advance_ms(2000));
    EXPECT_EQ(fake.event_names().size(), written);
  }
}

TEST(Stop, RequestedBeforeTheFirstActionRunsNothing) {
  testing::FakePlatform fake;
  testing::CapturedStreams streams(&fake.clock());
  fake.virtual_clock().control_background_threads();
  testing::StopAt stop(fake.virtual_clock(), 0, "SIGHUP");
  EXPECT_EQ(execute_sequence({KeyPress{"a", {"shift"}, 0}, Wait{0}}, fake), "Stopped by SIGHUP");
  EXPECT_THAT(fake.event_names(), IsEmpty());
  EXPECT_THAT(streams.answer_lines(), IsEmpty());
}

}  // namespace
}  // namespace inkpress
