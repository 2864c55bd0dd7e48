#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "inkpress/keys.h"
#include "inkpress/restore.h"
#include "inkpress/sequence.h"
#include "support/captured_streams.h"
#include "support/fake_platform.h"

namespace inkpress {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr char kPressError[] = "simulating input failed: (failed creating event to press the key)";
constexpr char kReleaseError[] =
    "simulating input failed: (failed creating event to release the key)";

// Records in the fake's event list when the request's components are let go, so tests can see
// that the synthesizer (and the keys it releases) goes before the clipboard handle.
class TrackingPlatform final : public Platform {
 public:
  explicit TrackingPlatform(testing::FakePlatform& fake) : fake_(fake) {}

  Result<std::unique_ptr<Clipboard>> open_clipboard() override {
    auto inner = fake_.open_clipboard();
    if (!inner) return fail(inner.error());
    return std::unique_ptr<Clipboard>(
        std::make_unique<TrackedClipboard>(std::move(inner).value(), fake_));
  }
  Result<std::unique_ptr<KeyboardSynthesizer>> create_synthesizer() override {
    auto inner = fake_.create_synthesizer();
    if (!inner) return fail(inner.error());
    return std::unique_ptr<KeyboardSynthesizer>(
        std::make_unique<TrackedSynthesizer>(std::move(inner).value(), fake_));
  }
  Clock& clock() override { return fake_.clock(); }

 private:
  class TrackedClipboard final : public Clipboard {
   public:
    TrackedClipboard(std::unique_ptr<Clipboard> inner, testing::FakePlatform& fake)
        : inner_(std::move(inner)), fake_(fake) {}
    ~TrackedClipboard() override {
      inner_.reset();
      fake_.record("clipboard closed");
    }
    Result<std::string> get_text() override { return inner_->get_text(); }
    Result<Snapshot> get_snapshot() override { return inner_->get_snapshot(); }
    MaybeError set_snapshot(const Snapshot& s, WriteOptions o) override {
      return inner_->set_snapshot(s, o);
    }
    MaybeError set_text(SharedText t, WriteOptions o) override {
      return inner_->set_text(std::move(t), o);
    }
    MaybeError set_html(std::string_view h, std::string_view t, WriteOptions o) override {
      return inner_->set_html(h, t, o);
    }
    MaybeError set_image(const RgbaImage& i, WriteOptions o) override {
      return inner_->set_image(i, o);
    }

   private:
    std::unique_ptr<Clipboard> inner_;
    testing::FakePlatform& fake_;
  };

  class TrackedSynthesizer final : public KeyboardSynthesizer {
   public:
    TrackedSynthesizer(std::unique_ptr<KeyboardSynthesizer> inner, testing::FakePlatform& fake)
        : inner_(std::move(inner)), fake_(fake) {}
    ~TrackedSynthesizer() override {
      inner_.reset();
      fake_.record("synthesizer discarded");
    }
    MaybeError press(const Key& k) override { return inner_->press(k); }
    MaybeError release(const Key& k) override { return inner_->release(k); }
    MaybeError click(const Key& k) override { return inner_->click(k); }

   private:
    std::unique_ptr<KeyboardSynthesizer> inner_;
    testing::FakePlatform& fake_;
  };

  testing::FakePlatform& fake_;
};

KeyPress key(std::string name, std::vector<std::string> modifiers = {},
             std::uint64_t wait_before_ms = kDefaultWaitBeforeMs) {
  return KeyPress{std::move(name), std::move(modifiers), wait_before_ms};
}

std::string progress(std::uint64_t completed, std::uint64_t total) {
  return R"({"type":"progress","completed":)" + std::to_string(completed) + R"(,"total":)" +
         std::to_string(total) + "}";
}

class SequenceTest : public ::testing::Test {
 protected:
  MaybeError execute(std::vector<SequenceAction> actions) {
    return execute_sequence(std::move(actions), tracking_);
  }

  std::vector<std::string> timed_events() const {
    std::vector<std::string> out;
    for (const auto& event : fake_.events()) {
      out.push_back(std::to_string(event.at_ms) + " " + event.what);
    }
    return out;
  }

  testing::FakePlatform fake_;
  TrackingPlatform tracking_{fake_};
  testing::CapturedStreams streams_{&fake_.clock()};
};

TEST_F(SequenceTest, CommandVTakesExactly154MillisecondsOfPauses) {
  ASSERT_EQ(execute({key("v", {"cmd"})}), std::nullopt);

  EXPECT_THAT(timed_events(), ElementsAre("70 key_down Command", "102 key_down v", "122 key_up v",
                                          "154 key_up Command", "154 synthesizer discarded",
                                          "154 clipboard closed"));
  EXPECT_THAT(fake_.virtual_clock().sleeps(), ElementsAre(50, 20, 12, 20, 20, 12, 20));
  EXPECT_THAT(streams_.answer_lines(), ElementsAre(progress(0, 1)));
  EXPECT_THAT(streams_.log_messages(),
              ElementsAre("Starting execute_sequence with 1 actions", "Validating 1 action(s)",
                          "Action validation passed", "Creating clipboard...",
                          "Clipboard created successfully", "Creating Keyboard synthesizer...",
                          "Keyboard synthesizer created successfully",
                          "Executing action 0: KeyPress { key: \"v\", modifiers: [\"cmd\"], "
                          "wait_before_ms: 50 }",
                          "KeyPress: key=v, modifiers=[\"cmd\"]", "Pressing modifier: Command",
                          "Clicking key: v", "Releasing modifier: Command", "KeyPress completed"));
}

TEST_F(SequenceTest, ModifiersGoDownInListOrderAndUpInReverse) {
  ASSERT_EQ(execute({key("Return", {"ctrl", "SHIFT", "alt"}, 0)}), std::nullopt);
  EXPECT_THAT(fake_.event_names(),
              ElementsAre("key_down Control", "key_down Shift", "key_down Option",
                          "key_down Return", "key_up Return", "key_up Option", "key_up Shift",
                          "key_up Control", "synthesizer discarded", "clipboard closed"));
}

TEST_F(SequenceTest, KeyWithoutModifiersHasNoSettlePauses) {
  ASSERT_EQ(execute({key("A"), key("f5", {}, 7)}), std::nullopt);
  EXPECT_THAT(fake_.virtual_clock().sleeps(), ElementsAre(50, 20, 20, 7, 20, 20));
  // "A" is the a key, with no Shift implied.
  EXPECT_THAT(fake_.event_names(), ElementsAre("key_down a", "key_up a", "key_down F5", "key_up F5",
                                               "synthesizer discarded", "clipboard closed"));
}

TEST_F(SequenceTest, ZeroWaitsTakeNoPauseAndReportProgressEach) {
  ASSERT_EQ(execute({Wait{0}, Wait{0}, Wait{0}}), std::nullopt);
  EXPECT_THAT(streams_.answer_lines(), ElementsAre(progress(0, 3), progress(1, 3), progress(2, 3)));
  EXPECT_THAT(fake_.virtual_clock().sleeps(), IsEmpty());

  ASSERT_EQ(execute({Wait{1234}}), std::nullopt);
  EXPECT_THAT(fake_.virtual_clock().sleeps(), ElementsAre(1234));
}

TEST_F(SequenceTest, EmptyListStillOpensBothComponents) {
  const auto generation = CLIPBOARD_RESTORE_GENERATION.load();
  ASSERT_EQ(execute({}), std::nullopt);
  EXPECT_THAT(streams_.answer_lines(), IsEmpty());
  EXPECT_EQ(fake_.calls("open_clipboard"), 1);
  EXPECT_EQ(fake_.calls("create_synthesizer"), 1);
  EXPECT_THAT(fake_.event_names(), ElementsAre("synthesizer discarded", "clipboard closed"));
  EXPECT_EQ(CLIPBOARD_RESTORE_GENERATION.load(), generation);
}

TEST_F(SequenceTest, InvalidActionStopsBeforeAnyClipboardOrKeyboardWork) {
  const auto result = execute({Wait{10}, key("v", {"cmd", "Cmd"})});
  EXPECT_EQ(result, validation_error(1, "key_press", "modifiers", "Cmd", "Duplicate modifier"));
  EXPECT_EQ(fake_.calls("open_clipboard"), 0);
  EXPECT_EQ(fake_.calls("create_synthesizer"), 0);
  EXPECT_THAT(fake_.virtual_clock().sleeps(), IsEmpty());
  EXPECT_THAT(streams_.answer_lines(), IsEmpty());
  EXPECT_THAT(streams_.log_messages(),
              ElementsAre("Starting execute_sequence with 2 actions", "Validating 2 action(s)"));
}

TEST_F(SequenceTest, ComponentCreationFailures) {
  struct Case {
    std::string operation;
    std::string returned;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"open_clipboard", "Clipboard error: no pasteboard",
       "Clipboard creation failed: no pasteboard"},
      {"create_synthesizer", "no pasteboard",
       "Keyboard synthesizer creation failed: no pasteboard - this usually means Accessibility "
       "permission is not granted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    testing::FakePlatform fake;
    TrackingPlatform platform(fake);
    testing::CapturedStreams streams(&fake.clock());
    fake.inject_failure(c.operation, "no pasteboard");
    EXPECT_EQ(execute_sequence({key("a")}, platform), c.returned);
    EXPECT_EQ(streams.log_messages().back(), c.log);
    EXPECT_EQ(fake.open_clipboards(), 0);
    EXPECT_THAT(streams.answer_lines(), IsEmpty());
  }
}

TEST_F(SequenceTest, KeyNameThatOnlyValidatesTrimmedFailsAfterItsModifiersWentDown) {
  const auto result = execute({Wait{0}, key(" a", {"cmd"}, 0), Wait{0}});
  EXPECT_EQ(result, validation_error(1, "key_press", "key", " a", "Unknown key"));
  EXPECT_THAT(streams_.answer_lines(), ElementsAre(progress(0, 3)));
  // Command went down, then came up only when the synthesizer was discarded.
  EXPECT_THAT(fake_.event_names(), ElementsAre("key_down Command", "key_up Command",
                                               "synthesizer discarded", "clipboard closed"));
  EXPECT_THAT(fake_.held_keys(), IsEmpty());
}

TEST_F(SequenceTest, KeyPressFailuresNeverLeaveAKeyHeld) {
  struct Case {
    std::string name;
    std::vector<std::tuple<std::string, int, std::string>> failures;  // operation, passes, error
    std::string returned;
    std::vector<std::string> reports;
    std::vector<std::string> events;
  };
  const std::string press_failed = std::string("ERROR [KeyPressError]: Modifier press failed: ");
  const std::string click_failed = std::string("ERROR [KeyPressError]: Key click failed: ");
  const std::string release_failed =
      std::string("ERROR [KeyPressError]: Modifier release failed: ");
  const std::vector<Case> cases = {
      {"second modifier press fails",
       {{"press", 1, kPressError}},
       kPressError,
       {press_failed + kPressError},
       {"key_down Command", "key_up Command", "synthesizer discarded", "clipboard closed"}},
      {"click fails: modifiers still released in reverse order",
       {{"click", 0, kPressError}},
       kPressError,
       {click_failed + kPressError},
       {"key_down Command", "key_down Shift", "key_up Shift", "key_up Command",
        "synthesizer discarded", "clipboard closed"}},
      {"first release fails: the rest stay down until the synthesizer goes",
       {{"release", 0, kReleaseError}},
       kReleaseError,
       {release_failed + kReleaseError},
       {"key_down Command", "key_down Shift", "key_down x", "key_up x", "key_up Shift",
        "key_up Command", "synthesizer discarded", "clipboard closed"}},
      {"click and release fail: the release's error wins",
       {{"click", 0, kPressError}, {"release", 0, kReleaseError}},
       kReleaseError,
       {click_failed + kPressError, release_failed + kReleaseError},
       {"key_down Command", "key_down Shift", "key_up Shift", "key_up Command",
        "synthesizer discarded", "clipboard closed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    TrackingPlatform platform(fake);
    testing::CapturedStreams streams(&fake.clock());
    for (const auto& [operation, passes, error] : c.failures) {
      fake.inject_failure_after(operation, passes, error);
    }
    EXPECT_EQ(execute_sequence({key("x", {"cmd", "shift"}, 0), Wait{0}}, platform), c.returned);
    std::vector<std::string> reports;
    for (const auto& message : streams.log_messages()) {
      if (message.rfind("ERROR", 0) == 0) reports.push_back(message);
    }
    EXPECT_THAT(reports, ElementsAreArray(c.reports));
    EXPECT_THAT(fake.event_names(), ElementsAreArray(c.events));
    EXPECT_THAT(fake.held_keys(), IsEmpty());
    EXPECT_THAT(streams.answer_lines(), IsEmpty());
    EXPECT_THAT(streams.log_messages(), Not(Contains("KeyPress completed")));
  }
}

TEST_F(SequenceTest, FailedPasteEndsRequestWithoutRestore) {
  fake_.set_clipboard({"before", std::nullopt, std::nullopt});
  fake_.inject_failure("set_text", "refused");
  const auto generation = CLIPBOARD_RESTORE_GENERATION.load();

  EXPECT_EQ(execute({Wait{0}, PasteText{"x", std::nullopt, 0}, Wait{0}}), "Clipboard: refused");
  EXPECT_THAT(streams_.answer_lines(), ElementsAre(progress(0, 3)));
  EXPECT_EQ(CLIPBOARD_RESTORE_GENERATION.load(), generation);
}

TEST_F(SequenceTest, TheClipboardIsSavedOnlyForTextPastesWithoutImages) {
  struct Case {
    std::string name;
    std::vector<SequenceAction> actions;
    int reads;
  };
  const std::vector<Case> cases = {
      {"text paste", {PasteText{"t", std::nullopt, 0}}, 1},
      {"text and image paste", {PasteText{"t", std::nullopt, 0}, PasteImage{"AAAA", 0}}, 0},
      {"image paste", {PasteImage{"AAAA", 0}}, 0},
      {"keys and waits", {key("a", {}, 0), Wait{0}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty clipboard: nothing to save, so no restore is scheduled.
    testing::FakePlatform fake;
    testing::CapturedStreams streams(&fake.clock());
    execute_sequence(c.actions, fake);
    EXPECT_EQ(fake.calls("get_snapshot"), c.reads);
    EXPECT_EQ(fake.calls("get_text"), 0);
  }
}

// Saving a large clipboard takes time; the request's first pause runs meanwhile, so the first
// action starts no later than it would have over an empty clipboard, unless the saving took
// longer than that pause. No other pause is shortened.
TEST_F(SequenceTest, SavingTheClipboardRunsDuringTheFirstPause) {
  struct Case {
    const char* name;
    std::uint64_t saving_ms;
    std::vector<SequenceAction> actions;
    std::vector<std::string> first_events;
  };
  const Case cases[] = {
      {"quick saving", 0, {PasteText{"t", std::nullopt, 50}}, {"50 set_text 1"}},
      {"saving within the pause", 30, {PasteText{"t", std::nullopt, 50}}, {"50 set_text 1"}},
      {"saving beyond the pause", 80, {PasteText{"t", std::nullopt, 50}}, {"80 set_text 1"}},
      {"no pause to run in", 30, {PasteText{"t", std::nullopt, 0}}, {"30 set_text 1"}},
      {"a key first: its pause, not the paste's",
       30,
       {key("a", {}, 50), PasteText{"t", std::nullopt, 50}},
       {"70 key_down a", "90 key_up a", "140 set_text 1"}},
      {"a wait first", 30, {Wait{40}, PasteText{"t", std::nullopt, 50}}, {"90 set_text 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    // The restore of "earlier" runs out before the platform goes away.
    fake.virtual_clock().control_background_threads();
    testing::CapturedStreams streams(&fake.clock());
    fake.set_clipboard({"earlier", std::nullopt, std::nullopt});
    fake.delay_snapshot_reads(c.saving_ms);
    ASSERT_EQ(execute_sequence(c.actions, fake), std::nullopt);
    ASSERT_TRUE(fake.virtual_clock().wait_for_background_sleepers(1));
    ASSERT_TRUE(fake.virtual_clock().advance_ms(1000));
    std::vector<std::string> events;
    for (const auto& event : fake.events()) {
      if (events.size() < c.first_events.size()) {
        events.push_back(std::to_string(event.at_ms) + " " + event.what);
      }
    }
    EXPECT_EQ(events, c.first_events);
  }
}

// A 1x1 green RGBA PNG.
constexpr const char* kOnePixelPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/"
    "iZk9HQAAAABJRU5ErkJggg==";

// Each paste writes with its own choice; the default write is the one made before the member
// existed.
TEST_F(SequenceTest, EachPasteCarriesItsHistoryChoiceToTheClipboard) {
  ASSERT_EQ(execute({PasteText{"a", std::nullopt, 0, true}, PasteText{"b", "<i>b</i>", 0, true},
                     PasteText{"c", "<i>c</i>", 0, false}, PasteText{"d", std::nullopt, 0}}),
            std::nullopt);
  std::vector<std::string> writes;
  for (const auto& name : fake_.event_names()) {
    if (name.rfind("set_", 0) == 0) writes.push_back(name);
  }
  EXPECT_THAT(writes,
              ElementsAre("set_text 1 exclude_from_history", "set_html 114/1 exclude_from_history",
                          "set_html 114/1", "set_text 1"));

  for (bool exclude : {true, false}) {
    testing::FakePlatform fake;
    testing::CapturedStreams streams(&fake.clock());
    ASSERT_EQ(execute_sequence({PasteImage{kOnePixelPng, 0, exclude}}, fake), std::nullopt);
    EXPECT_THAT(fake.event_names(),
                Contains(exclude ? "set_image 1x1 exclude_from_history" : "set_image 1x1"));
  }
}

TEST_F(SequenceTest, ActionLogLinesShowContentAsByteCountsOnly) {
  ASSERT_EQ(execute({PasteText{"secret text", "<b>secret html</b>", 0},
                     PasteText{"secret", std::nullopt, 3}, Wait{4}}),
            std::nullopt);
  const auto messages = streams_.log_messages();
  EXPECT_THAT(messages, Contains("Executing action 0: PasteText { text: <11 bytes>, html: <18 "
                                 "bytes>, wait_before_ms: 0 }"));
  EXPECT_THAT(messages, Contains("Executing action 1: PasteText { text: <6 bytes>, html: None, "
                                 "wait_before_ms: 3 }"));
  EXPECT_THAT(messages, Contains("Executing action 2: Wait { ms: 4 }"));
  EXPECT_THAT(streams_.diagnostics(), Not(HasSubstr("secret")));
}

TEST_F(SequenceTest, KeyPressLinesKeepOneLineEach) {
  // "a\n" passes validation trimmed and fails at execution; its lines must not split.
  execute({key("a\n", {"cmd"}, 0)});
  const auto messages = streams_.log_messages();
  EXPECT_THAT(messages, Contains("Executing action 0: KeyPress { key: \"a\\n\", modifiers: "
                                 "[\"cmd\"], wait_before_ms: 0 }"));
  EXPECT_THAT(messages, Contains("KeyPress: key=a\\u000a, modifiers=[\"cmd\"]"));
}

}  // namespace
}  // namespace inkpress
