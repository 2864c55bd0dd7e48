// "get-selection" end to end on the test double: which route runs, what is printed, what is
// logged with which durations, and what happens to the pasteboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillpick/capture_flow.h"
#include "support/fake_platform.h"

namespace quillpick {
namespace {

using testing::CopyReaction;
using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::IsEmpty;
using testing::PasteboardContent;

SelectedTextQuery selection(std::string text) {
  return SelectedTextQuery{SelectedTextQuery::Outcome::Text, 0, std::move(text)};
}

class GetSelection : public ::testing::Test {
 protected:
  std::string run() {
    testing::CapturedOutput out;
    getSelection(platform_, out.stream());
    return out.text();
  }
  FakePlatform platform_;
};

TEST_F(GetSelection, NotTrustedAnswersPermissionErrorAndLooksNoFurther) {
  platform_.set_trusted(false);
  platform_.set_pasteboard(PasteboardContent{.text = "keep"});
  EXPECT_EQ(run(),
            "{\"success\":false,\"error\":\"Accessibility permission required - please grant in "
            "System Settings > Privacy & Security > Accessibility\"}\n");
  EXPECT_THAT(platform_.log_lines(), ElementsAre(testing::logged("Starting get-selection"),
                                                 testing::logged("AXIsProcessTrusted: false")));
  EXPECT_THAT(platform_.events(), IsEmpty());
  EXPECT_EQ(platform_.accessibility_queries(), 0);
}

// A desktop that takes no synthesized input (Wayland without a virtual keyboard) is asked
// through accessibility alone: its selection when there is one, else the platform's error; the
// keyboard and the pasteboard are never touched, whatever application is in front.
TEST_F(GetSelection, WithoutSynthesizedInputOnlyAccessibilityIsTried) {
  struct Case {
    const char* name;
    const char* frontmost;
    SelectedTextQuery query;
    const char* printed;
  };
  const std::vector<Case> cases = {
      {"selection found", "org.example.editor", selection("picked"),
       "{\"success\":true,\"text\":\"picked\",\"method\":\"accessibility\"}\n"},
      {"selection found in a file manager", "file-manager", selection("a.txt"),
       "{\"success\":true,\"text\":\"a.txt\",\"method\":\"accessibility\"}\n"},
      {"nothing found", "org.example.editor", selection(""),
       "{\"success\":false,\"error\":\"no virtual keyboard here\"}\n"},
      {"no focused element",
       "org.example.editor",
       {SelectedTextQuery::Outcome::NoFocusedElement, 1, ""},
       "{\"success\":false,\"error\":\"no virtual keyboard here\"}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.set_trusted(false);
    platform.set_accessibility_only_error("no virtual keyboard here");
    platform.set_frontmost(c.frontmost);
    platform.set_selected_text_query(c.query);
    platform.set_pasteboard(PasteboardContent{.text = "keep"});
    platform.on_copy(CopyReaction{.content = {.text = "copied"}});
    testing::CapturedOutput out;
    getSelection(platform, out.stream());
    EXPECT_EQ(out.text(), c.printed);
    EXPECT_EQ(platform.accessibility_queries(), 1);
    EXPECT_THAT(platform.events(), IsEmpty());
    const auto& lines = platform.log_lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], testing::logged("AXIsProcessTrusted: false"));
    EXPECT_EQ(lines[2], testing::logged("Trying accessibility API..."));
  }
}

TEST_F(GetSelection, AccessibilitySuccessPrintsTextOnlyAndLeavesPasteboardAlone) {
  platform_.set_selected_text_query(
      selection(" a/b \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\n"));
  platform_.stall("frontmost", 0.2);
  platform_.stall("selected text", 0.05);
  EXPECT_EQ(run(),
            "{\"success\":true,\"text\":\" a\\/b \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\\n\","
            "\"method\":\"accessibility\"}\n");
  // The success duration counts from the start, the lookup of the frontmost application included.
  EXPECT_THAT(platform_.log_lines(),
              ElementsAre(testing::logged("Starting get-selection"),
                          testing::logged("AXIsProcessTrusted: true"),
                          testing::logged("Frontmost app: org.example.editor, finder=false"),
                          testing::logged("Trying accessibility API..."),
                          testing::logged("Accessibility: Got 7 chars"),
                          testing::logged("SUCCESS via accessibility in 0.250s")));
  EXPECT_THAT(platform_.events(), IsEmpty());
}

TEST_F(GetSelection, FileManagerSkipsAccessibilityAndReportsPathsOnly) {
  platform_.set_frontmost("file-manager");
  platform_.set_selected_text_query(selection("never asked"));
  platform_.on_copy(
      CopyReaction{.content = {.text = "a.txt",
                               .url_objects = std::vector<UrlObject>{{true, "/home/u/a.txt"}}}});
  EXPECT_EQ(run(),
            "{\"success\":true,\"method\":\"cgevent\",\"file_paths\":[\"\\/home\\/u\\/a.txt\"]}\n");
  EXPECT_EQ(platform_.accessibility_queries(), 0);
  const auto& lines = platform_.log_lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], testing::logged("Frontmost app: file-manager, finder=true"));
  EXPECT_EQ(lines[3], testing::logged("Finder detected, skipping accessibility API and using "
                                      "CGEvent copy for file paths"));
  EXPECT_EQ(lines[4], testing::logged("Starting CGEvent method..."));
}

TEST_F(GetSelection, FailedAccessibilityFallsBackToCopy) {
  struct Case {
    const char* name;
    SelectedTextQuery query;
    const char* accessibility_line;
  };
  const std::vector<Case> cases = {
      {"empty selection", selection(""), "Accessibility: Selected text is empty"},
      {"no focused element",
       {SelectedTextQuery::Outcome::NoFocusedElement, -25204, ""},
       "Accessibility: Could not get focused element (error: -25204)"},
      {"no selected text attribute",
       {SelectedTextQuery::Outcome::NoSelectedText, -25205, ""},
       "Accessibility: Could not get selected text (error: -25205)"},
      {"value not a string",
       {SelectedTextQuery::Outcome::NoSelectedText, 0, ""},
       "Accessibility: Could not get selected text (error: 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.set_selected_text_query(c.query);
    platform.stall("frontmost", 1.0);
    platform.stall("selected text", 0.125);
    platform.on_copy(CopyReaction{.content = {.text = "copied"}});
    testing::CapturedOutput out;
    getSelection(platform, out.stream());
    EXPECT_EQ(out.text(), "{\"success\":true,\"text\":\"copied\",\"method\":\"cgevent\"}\n");
    const auto& lines = platform.log_lines();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[3], testing::logged("Trying accessibility API..."));
    EXPECT_EQ(lines[4], testing::logged(c.accessibility_line));
    // The failure duration is the accessibility attempt alone.
    EXPECT_EQ(lines[5], testing::logged("Accessibility failed in 0.125s, trying CGEvent"));
    EXPECT_EQ(lines[6], testing::logged("Starting CGEvent method..."));
    // 0.05 s before the clear, 0.15 s after the keystroke, 1.125 s before the copy route.
    EXPECT_EQ(lines.back(), testing::logged("SUCCESS via CGEvent in 0.200s (total: 1.325s)"));
  }
}

// An application still building its accessible tree is asked again for a bounded time: a tree
// that comes in time answers, one that never comes hands over to the copy route.
TEST_F(GetSelection, AccessibilityNotReadyIsAskedAgainForABoundedTime) {
  SelectedTextQuery not_ready{SelectedTextQuery::Outcome::NoFocusedElement, 3, ""};
  not_ready.not_ready = true;
  {
    FakePlatform platform;
    platform.queue_selected_text_queries({not_ready, not_ready});
    platform.set_selected_text_query(selection("ready now"));
    testing::CapturedOutput out;
    getSelection(platform, out.stream());
    EXPECT_EQ(out.text(),
              "{\"success\":true,\"text\":\"ready now\",\"method\":\"accessibility\"}\n");
    EXPECT_EQ(platform.accessibility_queries(), 3);
    EXPECT_THAT(platform.virtual_clock().sleeps(), ElementsAre(0.2, 0.2));
  }
  {
    FakePlatform platform;
    platform.set_selected_text_query(not_ready);
    platform.stall("selected text", 0.25);  // each query takes its time
    platform.on_copy(CopyReaction{.content = {.text = "copied"}});
    testing::CapturedOutput out;
    getSelection(platform, out.stream());
    EXPECT_EQ(out.text(), "{\"success\":true,\"text\":\"copied\",\"method\":\"cgevent\"}\n");
    // First failure at 0.25 s; asked again while less than 2 s have passed since then, each
    // time after 0.2 s: five more times (the last one starts at 2.25 s).
    EXPECT_EQ(platform.accessibility_queries(), 6);
    const auto& lines = platform.log_lines();
    EXPECT_THAT(lines,
                ::testing::Contains(testing::logged(
                    "Accessibility: Not ready (error: 3), asking again for 2.000s at most")));
    EXPECT_THAT(lines, ::testing::Contains(testing::logged(
                           "Accessibility: Could not get focused element (error: 3)")));
  }
}

TEST_F(GetSelection, NoFrontmostApplicationIsUnknownAndTriesAccessibility) {
  platform_.set_frontmost(std::nullopt);
  platform_.set_selected_text_query(selection("x"));
  EXPECT_EQ(run(), "{\"success\":true,\"text\":\"x\",\"method\":\"accessibility\"}\n");
  EXPECT_EQ(platform_.log_lines()[2], testing::logged("Frontmost app: unknown, finder=false"));
}

TEST_F(GetSelection, NothingCopiedReportsFailureWithTimings) {
  platform_.set_selected_text_query(selection(""));
  EXPECT_EQ(run(), "{\"success\":false,\"error\":\"No text selected or could not copy\"}\n");
  // 0.05 + 0.15 + five attempts each followed by 0.05; nothing was saved, so nothing restored.
  const auto& lines = platform_.log_lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(lines.end() - 4, lines.end()),
              ElementsAre(testing::logged("CGEvent: Sent Cmd+C"),
                          testing::logged("CGEvent: No text copied"),
                          testing::logged("CGEvent failed in 0.450s"),
                          testing::logged("FAILED total time: 0.450s")));
}

// A terminal never receives a copy keystroke (it may interrupt the program running there):
// after the accessibility route, only the terminal's own selection is read, reported as that
// route, and the pasteboard stays as it was.
TEST_F(GetSelection, TerminalsAreReadWithoutAnyKeystroke) {
  struct Case {
    const char* name;
    SelectedTextQuery query;
    OwnSelectionRead own;
    const char* answer;
    std::vector<std::string> events;
    const char* last_lines[2];
  };
  const std::vector<Case> cases = {
      {"accessibility finds the selection",
       selection("ls -l"),
       {"unused", "PRIMARY"},
       "{\"success\":true,\"text\":\"ls -l\",\"method\":\"accessibility\"}\n",
       {},
       {"Accessibility: Got 5 chars", "SUCCESS via accessibility in 0.125s"}},
      {"own selection after accessibility found nothing",
       {SelectedTextQuery::Outcome::NoFocusedElement, 2, ""},
       {"\xC3\xBC"
        "ber alles\n",
        "PRIMARY, owned by the frontmost window's client"},
       "{\"success\":true,\"text\":\"\xC3\xBC"
       "ber alles\\n\",\"method\":\"accessibility\"}\n",
       {"own selection"},
       {"Terminal selection: got 11 chars from PRIMARY, owned by the frontmost window's client",
        "SUCCESS via accessibility in 0.375s"}},
      {"own selection held by another program",
       selection(""),
       {std::nullopt, "PRIMARY is owned by another client"},
       "{\"success\":false,\"error\":\"No text selected or could not copy\"}\n",
       {"own selection"},
       {"Terminal selection: nothing read (PRIMARY is owned by another client), no copy "
        "shortcut sent",
        "FAILED total time: 0.375s"}},
      {"own selection empty",
       selection(""),
       {"", "PRIMARY, owned by the frontmost window's client"},
       "{\"success\":false,\"error\":\"No text selected or could not copy\"}\n",
       {"own selection"},
       {"Terminal selection: nothing read (PRIMARY, owned by the frontmost window's client), no "
        "copy shortcut sent",
        "FAILED total time: 0.375s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.set_frontmost("terminal");
    platform.set_selected_text_query(c.query);
    platform.set_own_selection(c.own);
    platform.set_pasteboard(PasteboardContent{.text = "earlier"});
    platform.on_copy(CopyReaction{.content = {.text = "copied"}});
    platform.stall("selected text", 0.125);
    platform.stall("own selection", 0.25);
    testing::CapturedOutput out;
    getSelection(platform, out.stream());
    EXPECT_EQ(out.text(), c.answer);
    EXPECT_EQ(platform.event_names(), c.events);
    EXPECT_EQ(platform.pasteboard().text, "earlier");
    const auto& lines = platform.log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
                ElementsAre(testing::logged(c.last_lines[0]), testing::logged(c.last_lines[1])));
  }
}

}  // namespace
}  // namespace quillpick
