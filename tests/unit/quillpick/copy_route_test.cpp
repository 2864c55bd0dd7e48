// The copy route on the test double: keystroke, polling, what wins, and the restore on every path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillpick/copy_route.h"
#include "support/fake_platform.h"

namespace quillpick {
namespace {

using ::testing::Contains;
using testing::CopyReaction;
using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::IsEmpty;
using testing::logged;
using ::testing::Not;
using testing::PasteboardContent;

std::vector<std::string> eventsNamed(const FakePlatform& p, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& e : p.event_names()) {
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  }
  return out;
}

TEST(CopyRoute, TextOnThirdAttemptIsReadTenthOfSecondAfterFirst) {
  FakePlatform p;
  p.set_pasteboard({.text = "saved"});
  p.on_copy({.content = {.text = "caf\xC3\xA9"}, .text_hidden_reads = 2});
  const auto result = getSelectedTextViaCGEvent(p);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text, "caf\xC3\xA9");
  EXPECT_EQ(result->html, std::nullopt);
  EXPECT_TRUE(result->filePaths.empty());
  // The snapshot, then the attempts: 0.05 s before the clear, 0.15 s after the keystroke.
  EXPECT_THAT(p.event_times("save contents"), ElementsAre(0.0));
  EXPECT_THAT(p.event_times("read string"), ElementsAre(0.20, 0.25, 0.30));
  EXPECT_THAT(p.log_lines(),
              ElementsAre(logged("Modifier keys released"), logged("CGEvent: Sent Cmd+C"),
                          logged("CGEvent: Got clipboard on attempt 3: 4 chars"),
                          logged("Attempting HTML capture..."),
                          logged("Available clipboard types: [\"text/plain\"]"),
                          logged("Checking for direct HTML on clipboard..."),
                          logged("Checking for RTF on clipboard..."),
                          logged("No HTML or RTF content found on clipboard"),
                          logged("HTML capture took 0.000s"),
                          logged("CGEvent: Restored original clipboard")));
  EXPECT_EQ(p.first_event_at("key down 8 0x100000"), 0.05);
  EXPECT_EQ(p.first_event_at("key up 8 0x100000"), 0.05);
  // Restored 0.05 s after the text arrived: clear, then the saved text.
  EXPECT_EQ(p.event_names().back(), "set string \"saved\"");
  EXPECT_EQ(p.event_times("clear").back(), 0.35);
  EXPECT_EQ(p.pasteboard().text, "saved");
}

TEST(CopyRoute, FilePathsWinOverTextAndSkipHtml) {
  FakePlatform p;
  p.set_pasteboard({.text = "saved"});
  p.on_copy({.content = {.text = "a.txt\nb.txt",
                         .html = "<p>no</p>",
                         .file_names = PropertyList{true, {"/d/a.txt", "/d/b.txt"}}}});
  const auto result = getSelectedTextViaCGEvent(p);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text, std::nullopt);
  EXPECT_EQ(result->html, std::nullopt);
  EXPECT_THAT(result->filePaths, ElementsAre("/d/a.txt", "/d/b.txt"));
  EXPECT_THAT(p.event_names(), Not(Contains("read html")));
  EXPECT_THAT(p.event_times("read string"), IsEmpty());
  EXPECT_THAT(p.log_lines(), Contains(logged("CGEvent: Got 2 file path(s)")));
  EXPECT_EQ(p.log_lines().back(), logged("CGEvent: Restored original clipboard"));
  EXPECT_EQ(p.event_times("clear").back(), 0.25);
}

// Whatever the pasteboard held comes back whole, whatever the copy brought: a text alone as a
// text (clear, then the string), anything more in one write of every saved type.
TEST(CopyRoute, RestoresExactlyWhatWasSaved) {
  struct Case {
    const char* name;
    PasteboardContent before;
    CopyReaction copy;
    std::vector<std::string> writes;
  };
  const std::vector<UrlObject> one_file = {{true, "/f"}};
  const PasteboardContent image = {.forms = {{"image/png", "\x89PNG"}}};
  const PasteboardContent mixed = {.text = "t", .html = "<b>t</b>", .forms = {{"image/png", "p"}}};
  const std::vector<Case> cases = {
      {"an image, text copied", image, {.content = {.text = "sel"}}, {"restore contents"}},
      {"an image, nothing copied", image, {}, {"restore contents"}},
      {"HTML alone, paths copied",
       {.html = "<img>"},
       {.content = {.url_objects = one_file}},
       {"restore contents"}},
      {"rich text alone", {.rtf = std::vector<std::uint8_t>{'x'}}, {}, {"restore contents"}},
      {"a file list", {.forms = {{"text/uri-list", "file:///f\r\n"}}}, {}, {"restore contents"}},
      {"text, HTML and an image", mixed, {.content = {.text = "sel"}}, {"restore contents"}},
      {"empty string, text copied",
       {.text = ""},
       {.content = {.text = "sel"}},
       {"set string \"\""}},
      {"empty string, nothing copied", {.text = ""}, {}, {"set string \"\""}},
      {"text, paths copied",
       {.text = "s"},
       {.content = {.url_objects = one_file}},
       {"set string \"s\""}},
      // Nothing was there to save: the copy stays, as before.
      {"nothing, text copied", {}, {.content = {.text = "sel"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    p.set_pasteboard(c.before);
    p.on_copy(c.copy);
    getSelectedTextViaCGEvent(p);
    std::vector<std::string> writes = eventsNamed(p, "set string");
    for (const std::string& e : eventsNamed(p, "restore contents")) writes.push_back(e);
    EXPECT_EQ(writes, c.writes);
    if (c.before.text || c.before.html || c.before.rtf || !c.before.forms.empty()) {
      EXPECT_EQ(p.pasteboard().text, c.before.text);
      EXPECT_EQ(p.pasteboard().html, c.before.html);
      EXPECT_EQ(p.pasteboard().rtf, c.before.rtf);
      EXPECT_EQ(p.pasteboard().forms, c.before.forms);
    } else {
      EXPECT_EQ(p.pasteboard().text, "sel");
    }
  }
}

// The log names what more than a text was saved by type and size, never by content.
TEST(CopyRoute, SavedContentIsLoggedByTypeAndSize) {
  FakePlatform p;
  p.set_pasteboard({.text = "secret", .forms = {{"image/png", "secret png"}}});
  p.on_copy({.content = {.text = "sel"}});
  ASSERT_TRUE(getSelectedTextViaCGEvent(p));
  EXPECT_THAT(p.log_lines(),
              Contains(logged("CGEvent: Saved clipboard: plain text of 6 bytes, image/png of 10 "
                              "bytes")));
  for (const std::string& line : p.log_lines()) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

TEST(CopyRoute, NothingCopiedRestoresWithoutPauseAndSaysSo) {
  FakePlatform p;
  p.set_pasteboard({.text = "saved"});
  EXPECT_EQ(getSelectedTextViaCGEvent(p), std::nullopt);
  EXPECT_THAT(p.event_times("read string"), ElementsAre(0.20, 0.25, 0.30, 0.35, 0.40));
  EXPECT_EQ(p.event_times("clear").back(), 0.45);  // after the fifth attempt's pause only
  const auto& lines = p.log_lines();
  EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
              ElementsAre(logged("CGEvent: Restored original clipboard (no copy)"),
                          logged("CGEvent: No text copied")));
}

TEST(CopyRoute, EmptyCopiedStringCountsAsNothing) {
  FakePlatform p;
  p.on_copy({.content = {.text = ""}});
  EXPECT_EQ(getSelectedTextViaCGEvent(p), std::nullopt);
  EXPECT_EQ(p.event_times("read string").size(), 5u);
}

TEST(CopyRoute, KeyEventThatCannotBeMadeRestoresAndGivesNothing) {
  struct Case {
    const char* failing;
    const char* line;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"key down event", "CGEvent: Failed to create key down event", {}},
      {"key up event", "CGEvent: Failed to create key up event", {"key down 8 0x100000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    FakePlatform p;
    p.set_pasteboard({.text = "saved"});
    p.on_copy({.content = {.text = "sel"}});
    p.fail(c.failing);
    EXPECT_EQ(getSelectedTextViaCGEvent(p), std::nullopt);
    EXPECT_EQ(p.log_lines().back(), logged(c.line));
    EXPECT_EQ(eventsNamed(p, "key "), c.keys);
    EXPECT_EQ(p.pasteboard().text, "saved");
    EXPECT_EQ(p.event_times("clear").back(), 0.05);  // no pause before this restore
  }
}

TEST(CopyRoute, MissingEventSourceIsPassedOnAndTheCopyStillHappens) {
  FakePlatform p;
  p.fail("event source");
  p.on_copy({.content = {.text = "sel"}});
  const auto result = getSelectedTextViaCGEvent(p);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->text, "sel");
}

// The shortcut is the key that types "c" in the current layout; the usual position only when
// the layout has no such key.
TEST(CopyRoute, CopyKeyFollowsTheKeyboardLayout) {
  struct Case {
    const char* name;
    std::map<char32_t, std::uint16_t> layout;
    const char* key_down;
  };
  const std::vector<Case> cases = {
      {"usual layout", {{U'c', 8}}, "key down 8 0x100000"},
      {"dvorak: c is on the key of i", {{U'c', 34}, {U'j', 8}}, "key down 34 0x100000"},
      {"layout without c", {{U'x', 7}}, "key down 8 0x100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    p.set_layout(c.layout);
    p.on_copy({.content = {.text = "sel"}});
    const auto result = getSelectedTextViaCGEvent(p);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "sel");
    EXPECT_THAT(eventsNamed(p, "key down"), ElementsAre(c.key_down));
  }
}

TEST(ModifierWait, PollsEveryHundredthUntilReleasedOrTimeout) {
  struct Case {
    const char* name;
    std::uint64_t flags;
    std::optional<double> held_for;
    std::int64_t timeout_ms;
    bool released;
    std::size_t pauses;
  };
  const std::vector<Case> cases = {
      {"nothing held: no pause", 0, std::nullopt, 500, true, 0},
      {"caps lock and fn do not count", 0x10000 | 0x800000, std::nullopt, 500, true, 0},
      {"shift let go after 0.03 s", kFlagShift, 0.03, 500, true, 3},
      {"command held throughout", kFlagCommand, std::nullopt, 500, false, 50},
      {"zero limit reads nothing", kFlagOption, std::nullopt, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    p.hold_modifiers(c.flags, c.held_for);
    EXPECT_EQ(waitForModifierKeysReleased(p, c.timeout_ms), c.released);
    EXPECT_EQ(p.virtual_clock().sleeps().size(), c.pauses);
    EXPECT_THAT(p.log_lines(), ElementsAre(logged(c.released ? "Modifier keys released"
                                                             : "Timeout waiting for modifier keys "
                                                               "to release")));
  }
}

TEST(CopyRoute, HeldModifierDelaysButDoesNotStopTheKeystroke) {
  FakePlatform p;
  p.hold_modifiers(kFlagShift);
  p.on_copy({.content = {.text = "sel"}});
  ASSERT_TRUE(getSelectedTextViaCGEvent(p));
  EXPECT_EQ(p.log_lines().front(), logged("Timeout waiting for modifier keys to release"));
  EXPECT_EQ(p.first_event_at("key down 8 0x100000"), 0.55);
}

}  // namespace
}  // namespace quillpick
