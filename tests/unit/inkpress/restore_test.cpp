#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "inkpress/protocol.h"
#include "inkpress/restore.h"
#include "inkpress/sequence.h"
#include "support/captured_streams.h"
#include "support/fake_platform.h"

namespace inkpress {
namespace {

std::string text_or_none(const SharedText& text) {
  return text ? *text : std::string("<none>");
}

// The text a pending restore saved, of a clipboard that held nothing else.
std::string saved_text(const std::optional<Snapshot>& saved) {
  if (!saved) return "<nothing saved>";
  return saved->text_only() ? *saved->text : "<more than text>";
}

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

// A text paste with no pause before it takes 274 ms of virtual time (194 ms of fixed waits and
// four 20 ms key event delays), after which the restore is scheduled.
constexpr std::uint64_t kPasteMs = 274;

ClipboardRestoreState restore_state() {
  ClipboardRestoreState copy;
  with_clipboard_restore_state([&](ClipboardRestoreState& state) { copy = state; });
  return copy;
}

bool is_idle(const ClipboardRestoreState& state) {
  return state.generation == 0 && !state.saved_text && !state.expected_text &&
         !state.saved_primary_text && !state.expected_primary_text;
}

std::vector<std::string> restore_lines(const std::vector<std::string>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) {
    if (m.find("clipboard restore") != std::string::npos ||
        m.find("primary selection restore") != std::string::npos) {
      out.push_back(m);
    }
  }
  return out;
}

testing::ClipboardContent text_content(std::string text) {
  return {std::move(text), std::nullopt, std::nullopt};
}

class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock().control_background_threads();
    ASSERT_TRUE(is_idle(restore_state()));
  }

  void TearDown() override {
    // Every restore thread runs to its end before the platform goes away.
    EXPECT_TRUE(clock().advance_ms(2000));
    EXPECT_EQ(clock().background_sleepers(), 0u);
    EXPECT_TRUE(is_idle(restore_state()));
  }

  testing::VirtualClock& clock() { return fake_.virtual_clock(); }

  // Runs a request that pastes `texts` and waits until its restore thread (if any) sleeps.
  MaybeError paste(std::vector<std::string> texts, bool exclude_from_history = false) {
    std::vector<SequenceAction> actions;
    for (auto& text : texts) {
      actions.push_back(PasteText{std::move(text), std::nullopt, 0, exclude_from_history});
    }
    const auto generation = CLIPBOARD_RESTORE_GENERATION.load();
    auto result = execute_sequence(std::move(actions), fake_);
    if (CLIPBOARD_RESTORE_GENERATION.load() != generation) {
      EXPECT_TRUE(clock().wait_for_background_sleepers(++threads_));
    }
    return result;
  }

  testing::FakePlatform fake_;
  testing::CapturedStreams streams_{&fake_.clock()};
  std::size_t threads_ = 0;
};

TEST_F(RestoreTest, RestoresSavedTextAfterTheIdleWindow) {
  fake_.set_clipboard(text_content("original text"));
  const auto generation = CLIPBOARD_RESTORE_GENERATION.load() + 1;
  ASSERT_EQ(paste({"pasted"}), std::nullopt);
  ASSERT_EQ(clock().elapsed_ms(), kPasteMs);

  // Pending until 650 ms after the schedule, then taken (idle) by the thread.
  clock().advance_ms(649);
  const auto pending = restore_state();
  EXPECT_EQ(pending.generation, generation);
  EXPECT_EQ(saved_text(pending.saved_text), "original text");
  EXPECT_EQ(text_or_none(pending.expected_text), "pasted");
  clock().advance_ms(1);
  EXPECT_TRUE(is_idle(restore_state()));

  // The clipboard is compared and written 900 ms after the schedule.
  clock().advance_ms(249);
  EXPECT_EQ(fake_.clipboard().text, "pasted");
  clock().advance_ms(1);
  EXPECT_EQ(fake_.clipboard().text, "original text");
  EXPECT_EQ(fake_.events().back().at_ms, kPasteMs + 900);
  EXPECT_EQ(fake_.events().back().what, "set_text 13");
  EXPECT_EQ(clock().background_sleepers(), 0u);
  EXPECT_THAT(restore_lines(streams_.log_messages()),
              ElementsAre("Deferred clipboard restore completed (restored 13 chars after idle "
                          "window)"));
}

TEST_F(RestoreTest, QuickPastesRestoreTheTextFromBeforeTheFirst) {
  fake_.set_clipboard(text_content("original"));
  ASSERT_EQ(paste({"one"}), std::nullopt);
  // The second request reads "one" as its saved text; the pending restore keeps "original".
  ASSERT_EQ(paste({"two"}), std::nullopt);
  const auto second_schedule = clock().elapsed_ms();
  EXPECT_EQ(saved_text(restore_state().saved_text), "original");
  EXPECT_EQ(text_or_none(restore_state().expected_text), "two");

  clock().advance_ms(2000);
  EXPECT_EQ(fake_.clipboard().text, "original");
  EXPECT_EQ(fake_.events().back().at_ms, second_schedule + 900);
  // The first thread ended silently; only the second one acted.
  EXPECT_THAT(restore_lines(streams_.log_messages()),
              ElementsAre("Deferred clipboard restore completed (restored 8 chars after idle "
                          "window)"));
}

// The restore stands for the pastes it follows: it stays out of clipboard history when any of
// them asked for that, even in a chain whose last paste did not, and is unmarked otherwise.
TEST_F(RestoreTest, RestoreWriteCarriesThePastesHistoryChoice) {
  struct Case {
    const char* name;
    std::vector<bool> requests;  // exclude_from_history of each request, one paste each
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {"ordinary paste", {false}, {"set_text 3", "set_text 8"}},
      {"excluded paste",
       {true},
       {"set_text 3 exclude_from_history", "set_text 8 exclude_from_history"}},
      {"chain whose first paste is excluded",
       {true, false},
       {"set_text 3 exclude_from_history", "set_text 3", "set_text 8 exclude_from_history"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.set_clipboard(text_content("original"));
    threads_ = 0;  // the threads of the case before have ended
    const std::size_t events_before = fake_.events().size();
    for (bool exclude : c.requests) ASSERT_EQ(paste({"abc"}, exclude), std::nullopt);
    clock().advance_ms(2000);
    EXPECT_EQ(fake_.clipboard().text, "original");
    const auto events = fake_.events();
    std::vector<std::string> writes;
    for (std::size_t i = events_before; i < events.size(); ++i) {
      if (events[i].what.rfind("set_", 0) == 0) writes.push_back(events[i].what);
    }
    EXPECT_THAT(writes, ElementsAreArray(c.writes));
  }
}

// A restore whose write takes long (a large text) must not land over a paste made meanwhile.
TEST_F(RestoreTest, SlowRestoreWriteNeverLandsOverANewerPaste) {
  fake_.set_clipboard(text_content("original"));
  ASSERT_EQ(paste({"one"}), std::nullopt);
  const auto first_schedule = clock().elapsed_ms();
  fake_.delay_background_writes(800);

  // The restore compares at 900 ms and is still writing when the next paste arrives.
  clock().advance_ms(1300);
  ASSERT_EQ(execute_sequence({PasteText{"two", std::nullopt, 0}}, fake_), std::nullopt);
  ASSERT_TRUE(clock().wait_for_background_sleepers(1));  // the first restore thread has ended
  EXPECT_EQ(fake_.clipboard().text, "two");
  // The second request started after the restore's write: it saved the restored text.
  EXPECT_EQ(saved_text(restore_state().saved_text), "original");
  clock().advance_ms(first_schedule + 2300 - clock().elapsed_ms());
  EXPECT_EQ(fake_.clipboard().text, "two");

  clock().advance_ms(2000);
  EXPECT_EQ(fake_.clipboard().text, "original");
}

// A paste between the record's idle check (650 ms) and the restore's write: the newer schedule
// still restores the text from before the first paste.
TEST_F(RestoreTest, PasteAfterTheIdleCheckStillRestoresTheOriginal) {
  fake_.set_clipboard(text_content("original"));
  ASSERT_EQ(paste({"one"}), std::nullopt);
  clock().advance_ms(700);
  ASSERT_EQ(paste({"two"}), std::nullopt);  // saves "one", the clipboard's text at its start
  clock().advance_ms(3000);
  EXPECT_EQ(fake_.clipboard().text, "original");
}

TEST_F(RestoreTest, RequestHandsOverItsLastPastedText) {
  fake_.set_clipboard(text_content("original"));
  ASSERT_EQ(paste({"first", "second"}), std::nullopt);
  EXPECT_EQ(saved_text(restore_state().saved_text), "original");
  EXPECT_EQ(text_or_none(restore_state().expected_text), "second");
}

TEST_F(RestoreTest, ClipboardChangedInsideTheWindow) {
  struct Case {
    std::string copied;
    std::string final_text;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"user copy", "user copy",
       "Skipping deferred clipboard restore: clipboard changed (current_len=9, expected_len=6)"},
      // A copy equal byte for byte to the paste cannot be told apart and is restored over.
      {"pasted", "original",
       "Deferred clipboard restore completed (restored 8 chars after idle window)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copied);
    testing::FakePlatform fake;
    fake.virtual_clock().control_background_threads();
    testing::CapturedStreams streams(&fake.clock());
    fake.set_clipboard(text_content("original"));
    ASSERT_EQ(execute_sequence({PasteText{"pasted", std::nullopt, 0}}, fake), std::nullopt);
    ASSERT_TRUE(fake.virtual_clock().wait_for_background_sleepers(1));

    fake.virtual_clock().advance_ms(700);
    fake.external_set_text(c.copied);
    fake.virtual_clock().advance_ms(300);
    EXPECT_EQ(fake.clipboard().text, c.final_text);
    EXPECT_THAT(restore_lines(streams.log_messages()), ElementsAre(c.line));
  }
}

TEST_F(RestoreTest, RestoreThreadFailuresLeaveTheClipboardAlone) {
  struct Case {
    std::string name;
    std::function<void(testing::FakePlatform&)> after_paste;
    std::vector<std::string> lines;
  };
  const std::string write_error =
      "Unknown error while interacting with the clipboard: NSPasteboard#writeObjects: returned "
      "false";
  const std::vector<Case> cases = {
      {"no clipboard",
       [](testing::FakePlatform& f) { f.inject_failure("open_clipboard", "not supported"); },
       {"WARNING: Deferred clipboard restore failed to create clipboard: not supported"}},
      {"no plain text on the clipboard",
       [](testing::FakePlatform& f) {
         f.set_clipboard({std::nullopt, std::nullopt, RgbaImage{1, 1, {0, 0, 0, 255}}});
       },
       {"Deferred clipboard restore could not read current clipboard text: The clipboard "
        "contents were not available in the requested format or the clipboard is empty."}},
      {"write refused",
       [&](testing::FakePlatform& f) { f.inject_failure("set_text", write_error); },
       {"ERROR [ClipboardError]: Deferred clipboard restore failed: " + write_error,
        R"({"__kb_error__":true,"error_type":"ClipboardError","message":"Deferred clipboard )"
        R"(restore failed: )" +
            write_error + "\"}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    fake.virtual_clock().control_background_threads();
    testing::CapturedStreams streams(&fake.clock());
    fake.set_clipboard(text_content("original"));
    ASSERT_EQ(execute_sequence({PasteText{"pasted", std::nullopt, 0}}, fake), std::nullopt);
    ASSERT_TRUE(fake.virtual_clock().wait_for_background_sleepers(1));
    c.after_paste(fake);
    const auto content = fake.clipboard();

    fake.virtual_clock().advance_ms(1000);
    EXPECT_EQ(fake.clipboard().text, content.text);
    EXPECT_THAT(restore_lines(streams.log_messages()), ::testing::ElementsAreArray(c.lines));
    EXPECT_TRUE(is_idle(restore_state()));
  }
}

TEST_F(RestoreTest, NothingIsScheduledWithoutSavedContentOrOnFailure) {
  const auto generation = CLIPBOARD_RESTORE_GENERATION.load();
  // Nothing on the clipboard before the request: nothing to save.
  fake_.set_clipboard({});
  ASSERT_EQ(paste({"pasted"}), std::nullopt);
  // Its text cannot be read (a hung owner): nothing to save either.
  fake_.set_clipboard(text_content("original"));
  fake_.inject_failure("get_snapshot", "timed out waiting for the clipboard owner", 1);
  ASSERT_EQ(paste({"pasted"}), std::nullopt);
  // A request that fails after its paste.
  fake_.set_clipboard(text_content("original"));
  fake_.inject_failure_after("click", 1, "no key");  // the paste's own click passes
  std::vector<SequenceAction> failing = {PasteText{"pasted", std::nullopt, 0},
                                         KeyPress{"a", {}, 0}};
  ASSERT_EQ(execute_sequence(std::move(failing), fake_), "no key");

  EXPECT_EQ(CLIPBOARD_RESTORE_GENERATION.load(), generation);
  EXPECT_TRUE(is_idle(restore_state()));
  clock().advance_ms(2000);
  EXPECT_EQ(fake_.clipboard().text, "pasted");
  EXPECT_THAT(restore_lines(streams_.log_messages()), IsEmpty());
}

// Whatever the user had comes back whole after a text paste, by the same rule and at the same
// time as a text; the log names its types and sizes, never its bytes.
TEST_F(RestoreTest, EarlierContentOfEveryKindComesBackWhole) {
  struct Case {
    const char* name;
    testing::ClipboardContent earlier;
    const char* saved_line;
    const char* write;
  };
  const Case cases[] = {
      {"an image",
       {std::nullopt, std::nullopt, RgbaImage{1, 1, {0, 0, 0, 255}}},
       "image/png of 9 bytes",
       "set_snapshot 0+1"},
      {"HTML alone",
       {std::nullopt, "<b>secret</b>", std::nullopt},
       "text/html of 13 bytes",
       "set_snapshot 0+1"},
      {"a file list",
       {std::nullopt, std::nullopt, std::nullopt, {{"text/uri-list", "file:///tmp/secret\r\n"}}},
       "text/uri-list of 20 bytes",
       "set_snapshot 0+1"},
      {"text, HTML and an image at once",
       {"secret", "<i>secret</i>", std::nullopt, {{"image/png", "\x89PNG"}}},
       "plain text of 6 bytes, text/html of 13 bytes, image/png of 4 bytes",
       "set_snapshot 6+2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    fake.virtual_clock().control_background_threads();
    testing::CapturedStreams streams(&fake.clock());
    fake.set_clipboard(c.earlier);
    ASSERT_EQ(execute_sequence({PasteText{"pasted", std::nullopt, 0}}, fake), std::nullopt);
    ASSERT_TRUE(fake.virtual_clock().wait_for_background_sleepers(1));
    const auto scheduled = fake.virtual_clock().elapsed_ms();
    fake.virtual_clock().advance_ms(1000);

    const auto now = fake.clipboard();
    EXPECT_EQ(now.text, c.earlier.text);
    EXPECT_EQ(now.html, c.earlier.html);
    auto forms = c.earlier.forms;
    if (c.earlier.image) forms.insert(forms.begin(), {"image/png", "<png 1x1>"});
    EXPECT_EQ(now.forms, forms);
    EXPECT_EQ(fake.events().back().what, c.write);
    EXPECT_EQ(fake.events().back().at_ms, scheduled + 900);
    const auto messages = streams.log_messages();
    EXPECT_THAT(messages, Contains(std::string("Saved for the restore: ") + c.saved_line));
    EXPECT_THAT(restore_lines(messages),
                ElementsAre(std::string("Deferred clipboard restore completed (restored ") +
                            c.saved_line + " after idle window)"));
    for (const auto& line : messages) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

TEST_F(RestoreTest, FailedRequestLeavesPendingRestoreAlone) {
  fake_.set_clipboard(text_content("original"));
  ASSERT_EQ(paste({"pasted"}), std::nullopt);
  const auto pending = restore_state();

  fake_.inject_failure("click", "no key", 1);
  ASSERT_EQ(execute_sequence({KeyPress{"a", {}, 0}}, fake_), "no key");
  EXPECT_EQ(restore_state().generation, pending.generation);

  clock().advance_ms(1000);
  EXPECT_EQ(fake_.clipboard().text, "original");
}

// Where the paste shortcut may read the primary selection (terminal emulators on X11), the
// paste goes to both selections, and each gets its earlier text back by the clipboard's rules.
TEST_F(RestoreTest, PasteReadingThePrimarySelectionRestoresBoth) {
  fake_.set_paste_reads_primary(true);
  fake_.set_clipboard(text_content("clipboard before"));
  fake_.set_primary_selection(text_content("primary before"));
  ASSERT_EQ(paste({"one"}), std::nullopt);
  // A quick second paste saves "one" from both; the pending texts from before are kept.
  ASSERT_EQ(paste({"two"}), std::nullopt);
  const auto second_schedule = clock().elapsed_ms();
  const auto names = fake_.event_names();
  EXPECT_THAT(std::vector<std::string>(names.begin(), names.begin() + 3),
              ElementsAre("set_text 3", "primary set_text 3", "key_down ShortcutModifier"));
  EXPECT_EQ(saved_text(restore_state().saved_primary_text), "primary before");
  EXPECT_EQ(text_or_none(restore_state().expected_primary_text), "two");

  clock().advance_ms(899);
  EXPECT_EQ(fake_.primary_selection().text, "two");
  clock().advance_ms(1);
  EXPECT_EQ(fake_.clipboard().text, "clipboard before");
  EXPECT_EQ(fake_.primary_selection().text, "primary before");
  const auto events = fake_.events();
  EXPECT_EQ(events.back().what, "primary set_text 14");
  EXPECT_EQ(events.back().at_ms, second_schedule + 900);
  EXPECT_THAT(restore_lines(streams_.log_messages()),
              ElementsAre("Deferred clipboard restore completed (restored 16 chars after idle "
                          "window)",
                          "Deferred primary selection restore completed (restored 14 chars after "
                          "idle window)"));
}

TEST_F(RestoreTest, PrimarySelectionChangedInsideTheWindowIsKept) {
  fake_.set_paste_reads_primary(true);
  fake_.set_clipboard(text_content("clipboard before"));
  fake_.set_primary_selection(text_content("primary before"));
  ASSERT_EQ(paste({"pasted"}), std::nullopt);
  clock().advance_ms(700);
  fake_.set_primary_selection(text_content("user selection"));
  clock().advance_ms(300);
  EXPECT_EQ(fake_.clipboard().text, "clipboard before");
  EXPECT_EQ(fake_.primary_selection().text, "user selection");
  EXPECT_THAT(restore_lines(streams_.log_messages()),
              Contains("Skipping deferred primary selection restore: primary selection changed "
                       "(current_len=14, expected_len=6)"));
}

TEST_F(RestoreTest, PasteFailsWithoutTouchingAnythingWhenThePrimarySelectionIsMissing) {
  fake_.set_paste_reads_primary(true);
  fake_.set_clipboard(text_content("clipboard before"));
  fake_.inject_failure("open_primary_selection", "no PRIMARY");
  const auto generation = CLIPBOARD_RESTORE_GENERATION.load();
  EXPECT_EQ(paste({"pasted"}), "Clipboard: no PRIMARY");
  // Pressing the shortcut would have pasted whatever the primary selection held before.
  EXPECT_THAT(fake_.event_names(), IsEmpty());
  EXPECT_EQ(CLIPBOARD_RESTORE_GENERATION.load(), generation);
}

std::vector<std::string> writes_since(const std::vector<testing::RecordedEvent>& events,
                                      std::size_t first) {
  std::vector<std::string> writes;
  for (std::size_t i = first; i < events.size(); ++i) {
    if (events[i].what.find("set_") != std::string::npos) writes.push_back(events[i].what);
  }
  return writes;
}

// A restore still due when the process exits is carried out then, at once and by the same rule,
// whatever its thread is doing; the threads left asleep find nothing to do afterwards.
TEST_F(RestoreTest, ExitCarriesOutTheRestoreStillDueOnce) {
  struct Case {
    const char* name;
    std::function<void()> before_exit;  // the clipboard holds "original" before it
    std::vector<std::string> writes_at_exit;
    std::string clipboard;
  };
  const auto paste_then_wait = [this](std::uint64_t ms) {
    return [this, ms] {
      ASSERT_EQ(paste({"pasted"}), std::nullopt);
      clock().advance_ms(ms);
    };
  };
  const Case cases[] = {
      {"record pending", paste_then_wait(100), {"set_text 8"}, "original"},
      {"record taken, its thread waiting to compare",
       paste_then_wait(700),
       {"set_text 8"},
       "original"},
      {"a chain: one restore taken, a newer one pending",
       [this] {
         ASSERT_EQ(paste({"one"}), std::nullopt);
         clock().advance_ms(700);
         ASSERT_EQ(paste({"two"}), std::nullopt);
       },
       {"set_text 8"},
       "original"},
      {"copied over meanwhile",
       [this] {
         ASSERT_EQ(paste({"pasted"}), std::nullopt);
         fake_.external_set_text("user copy");
       },
       {},
       "user copy"},
      {"restored already", paste_then_wait(1000), {}, "original"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.set_clipboard(text_content("original"));
    threads_ = 0;  // the threads of the case before have ended
    c.before_exit();
    const std::size_t events_before = fake_.events().size();
    const auto exit_at = clock().elapsed_ms();
    restore_pending_before_exit(fake_);
    EXPECT_EQ(clock().elapsed_ms(), exit_at);  // nothing asleep is waited for
    EXPECT_THAT(writes_since(fake_.events(), events_before), ElementsAreArray(c.writes_at_exit));
    EXPECT_EQ(fake_.clipboard().text, c.clipboard);
    EXPECT_TRUE(is_idle(restore_state()));
    clock().advance_ms(2000);
    EXPECT_THAT(writes_since(fake_.events(), events_before), ElementsAreArray(c.writes_at_exit));
  }
  EXPECT_THAT(streams_.log_messages(),
              Contains("Skipping deferred clipboard restore: clipboard changed (current_len=9, "
                       "expected_len=6)"));
}

// A restore thread that is writing when the exit comes finishes; the exit waits for it and
// does not write again.
TEST_F(RestoreTest, ExitWaitsForARestoreBeingWrittenAndDoesNotRepeatIt) {
  fake_.set_clipboard(text_content("original"));
  ASSERT_EQ(paste({"pasted"}), std::nullopt);
  const auto written_at = clock().elapsed_ms() + 900 + 800;
  fake_.delay_background_writes(800);
  clock().advance_ms(1000);  // the thread compared at 900 ms and is writing
  const std::size_t events_before = fake_.events().size();
  restore_pending_before_exit(fake_);
  EXPECT_GE(clock().elapsed_ms(), written_at);
  EXPECT_LE(clock().elapsed_ms(), written_at + kWriteTurnRetryMs);
  EXPECT_THAT(writes_since(fake_.events(), events_before), ElementsAre("set_text 8"));
  EXPECT_EQ(fake_.clipboard().text, "original");
}

// Breaks the restore lock the way a crashing thread would: it unwinds while holding it.
void break_restore_lock() {
  std::thread([] {
    try {
      with_clipboard_restore_state(
          [](ClipboardRestoreState&) { throw std::runtime_error("died holding the lock"); });
    } catch (const std::runtime_error&) {
    }
  }).join();
}

// The lock stays broken for the rest of the process, so this runs in a child process.
TEST(RestoreBrokenLockDeathTest, PastesGoOnButNothingIsRestored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto scenario = [] {
    set_streams(std::fopen("/dev/null", "w"), nullptr);
    testing::FakePlatform fake;
    fake.virtual_clock().control_background_threads();
    fake.set_clipboard(text_content("original"));
    // A restore thread already asleep when the lock breaks...
    bool ok = !execute_sequence({PasteText{"one", std::nullopt, 0}}, fake);
    ok = ok && fake.virtual_clock().wait_for_background_sleepers(1);
    break_restore_lock();
    // ...and a schedule afterwards, which starts no thread.
    ok = ok && !execute_sequence({PasteText{"two", std::nullopt, 0}}, fake);
    ok = ok && fake.virtual_clock().advance_ms(2000);
    ok = ok && fake.virtual_clock().background_sleepers() == 0;
    ok = ok && fake.clipboard().text == "two";
    // Nor at exit, whose restore logs the same.
    restore_pending_before_exit(fake);
    ok = ok && fake.clipboard().text == "two";
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(0),
              "WARNING: Could not lock clipboard restore state to schedule restore\n.*"
              "WARNING: Could not lock clipboard restore state during deferred restore\n.*"
              "WARNING: Could not lock clipboard restore state during deferred restore\n");
}

// Restore threads are detached: a process that ends while one sleeps ends at once.
TEST(RestoreExitDeathTest, SleepingRestoreThreadDoesNotHoldUpExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto scenario = [] {
    set_streams(std::fopen("/dev/null", "w"), std::fopen("/dev/null", "w"));
    static testing::FakePlatform fake;  // lives as long as the process, as the real one does
    fake.virtual_clock().control_background_threads();
    fake.set_clipboard(text_content("original"));
    execute_sequence({PasteText{"one", std::nullopt, 0}}, fake);
    fake.virtual_clock().wait_for_background_sleepers(1);
    std::exit(fake.virtual_clock().background_sleepers() == 1 ? 0 : 1);
  };
  EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace inkpress
