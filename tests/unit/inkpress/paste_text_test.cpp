#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "inkpress/paste.h"
#include "support/captured_streams.h"
#include "support/fake_platform.h"

namespace inkpress {
namespace {

SharedText shared(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kPressError[] = "simulating input failed: (failed creating event to press the key)";
constexpr char kReleaseError[] =
    "simulating input failed: (failed creating event to release the key)";
constexpr char kWriteError[] =
    "Unknown error while interacting with the clipboard: NSPasteboard#writeObjects: returned "
    "false";

class PasteTextTest : public ::testing::Test {
 protected:
  PasteTextTest() {
    clipboard_ = std::move(platform_.open_clipboard()).value();
    synthesizer_ = std::move(platform_.create_synthesizer()).value();
  }

  MaybeError paste(const std::string& text, std::optional<std::string> html = std::nullopt) {
    return paste_text(shared(text), html, WriteOptions{}, *clipboard_, *synthesizer_,
                      platform_.clock());
  }

  std::vector<std::string> timed_events() const {
    std::vector<std::string> out;
    for (const auto& event : platform_.events()) {
      out.push_back(std::to_string(event.at_ms) + " " + event.what);
    }
    return out;
  }

  testing::FakePlatform platform_;
  testing::CapturedStreams streams_{&platform_.clock()};
  std::unique_ptr<Clipboard> clipboard_;
  std::unique_ptr<KeyboardSynthesizer> synthesizer_;
};

TEST_F(PasteTextTest, PlainTextThenShortcutWithFixedWaits) {
  EXPECT_EQ(paste("hello"), std::nullopt);

  EXPECT_EQ(platform_.clipboard().text, "hello");
  EXPECT_EQ(platform_.clipboard().html, std::nullopt);
  // 20 + 12 + 12 + 150 ms of fixed waits and four 20 ms synthesizer delays.
  EXPECT_THAT(timed_events(),
              ElementsAre("0 set_text 5", "40 key_down ShortcutModifier", "72 key_down v",
                          "92 key_up v", "124 key_up ShortcutModifier"));
  EXPECT_EQ(platform_.virtual_clock().elapsed_ms(), 274u);
  EXPECT_THAT(
      streams_.log_messages(),
      ElementsAre("paste_text: setting clipboard to 5 chars (html: false)",
                  "paste_text: clipboard set successfully", "paste_text: pressing command key...",
                  "paste_text: pressing V...", "paste_text: releasing command key...",
                  "paste_text: completed successfully"));
  EXPECT_TRUE(platform_.held_keys().empty());
}

TEST_F(PasteTextTest, HtmlIsWrappedAsDocumentWithTextAsAlternative) {
  struct Case {
    std::string html;
    std::string document;
  };
  const std::string head =
      "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"
      "</head><body>";
  const std::vector<Case> cases = {
      {"<b>bold</b>", head + "<b>bold</b></body></html>"},
      // Present but empty still takes the HTML path.
      {"", head + "</body></html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    testing::FakePlatform platform;
    testing::CapturedStreams streams(&platform.clock());
    auto clipboard = std::move(platform.open_clipboard()).value();
    auto synthesizer = std::move(platform.create_synthesizer()).value();
    EXPECT_EQ(paste_text(shared("caf\xC3\xA9"), c.html, WriteOptions{}, *clipboard, *synthesizer,
                         platform.clock()),
              std::nullopt);
    EXPECT_EQ(platform.clipboard().html, c.document);
    EXPECT_EQ(platform.clipboard().text, "caf\xC3\xA9");
    // Bytes, not characters.
    EXPECT_EQ(streams.log_messages().at(0),
              "paste_text: setting clipboard to 5 chars (html: true)");
  }
}

TEST_F(PasteTextTest, LogNeverCarriesTheText) {
  ASSERT_EQ(paste("top-secret", "<i>classified</i>"), std::nullopt);
  EXPECT_THAT(streams_.diagnostics(), Not(HasSubstr("secret")));
  EXPECT_THAT(streams_.diagnostics(), Not(HasSubstr("classified")));
}

struct FailureCase {
  std::string name;
  std::optional<std::string> html;
  // Operation, calls that pass first, error.
  std::vector<std::tuple<std::string, int, std::string>> failures;
  std::string returned;
  std::vector<std::string> messages;  // every log message, reports included
  std::vector<std::string> events;
  std::uint64_t elapsed_ms;  // no success wait after a failure
};

std::string report_json(const std::string& type, const std::string& message) {
  return R"({"__kb_error__":true,"error_type":")" + type + R"(","message":")" + message + "\"}";
}

TEST_F(PasteTextTest, FailuresAreReportedAndNeverLeaveTheModifierDown) {
  const std::string setting_plain = "paste_text: setting clipboard to 2 chars (html: false)";
  const std::vector<FailureCase> cases = {
      {"html write refused",
       "<p>x</p>",
       {{"set_html", 0, kWriteError}},
       std::string("Clipboard HTML: ") + kWriteError,
       {"paste_text: setting clipboard to 2 chars (html: true)",
        std::string("ERROR [ClipboardError]: paste_text: clipboard.set_html failed: ") +
            kWriteError,
        report_json("ClipboardError",
                    std::string("paste_text: clipboard.set_html failed: ") + kWriteError)},
       {},
       0},
      {"plain write refused",
       std::nullopt,
       {{"set_text", 0, kWriteError}},
       std::string("Clipboard: ") + kWriteError,
       {setting_plain,
        std::string("ERROR [ClipboardError]: paste_text: set_text failed: ") + kWriteError,
        report_json("ClipboardError", std::string("paste_text: set_text failed: ") + kWriteError)},
       {},
       0},
      {"modifier press fails",
       std::nullopt,
       {{"press", 0, kPressError}},
       kPressError,
       {setting_plain, "paste_text: clipboard set successfully",
        "paste_text: pressing command key...",
        std::string("ERROR [KeyPressError]: paste_text: command key press failed: ") + kPressError,
        report_json("KeyPressError",
                    std::string("paste_text: command key press failed: ") + kPressError)},
       {"0 set_text 2"},
       20},
      {"v click fails, modifier still released 12 ms later",
       std::nullopt,
       {{"click", 0, kPressError}},
       kPressError,
       {setting_plain, "paste_text: clipboard set successfully",
        "paste_text: pressing command key...", "paste_text: pressing V...",
        std::string("ERROR [KeyPressError]: paste_text: V click failed: ") + kPressError,
        report_json("KeyPressError", std::string("paste_text: V click failed: ") + kPressError),
        "paste_text: releasing command key..."},
       {"0 set_text 2", "40 key_down ShortcutModifier", "84 key_up ShortcutModifier"},
       84},
      {"v click and release fail: the release's error wins",
       std::nullopt,
       {{"click", 0, kPressError}, {"release", 0, kReleaseError}},
       kReleaseError,
       {setting_plain, "paste_text: clipboard set successfully",
        "paste_text: pressing command key...", "paste_text: pressing V...",
        std::string("ERROR [KeyPressError]: paste_text: V click failed: ") + kPressError,
        report_json("KeyPressError", std::string("paste_text: V click failed: ") + kPressError),
        "paste_text: releasing command key...",
        std::string("ERROR [KeyPressError]: paste_text: command key release failed: ") +
            kReleaseError,
        report_json("KeyPressError",
                    std::string("paste_text: command key release failed: ") + kReleaseError)},
       {"0 set_text 2", "40 key_down ShortcutModifier"},
       64},
      {"release fails",
       std::nullopt,
       {{"release", 0, kReleaseError}},
       kReleaseError,
       {setting_plain, "paste_text: clipboard set successfully",
        "paste_text: pressing command key...", "paste_text: pressing V...",
        "paste_text: releasing command key...",
        std::string("ERROR [KeyPressError]: paste_text: command key release failed: ") +
            kReleaseError,
        report_json("KeyPressError",
                    std::string("paste_text: command key release failed: ") + kReleaseError)},
       {"0 set_text 2", "40 key_down ShortcutModifier", "72 key_down v", "92 key_up v"},
       104},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform platform;
    for (const auto& [operation, successes, error] : c.failures) {
      platform.inject_failure_after(operation, successes, error);
    }
    std::vector<std::string> messages;
    std::vector<std::string> events;
    {
      testing::CapturedStreams streams(&platform.clock());
      auto clipboard = std::move(platform.open_clipboard()).value();
      auto synthesizer = std::move(platform.create_synthesizer()).value();
      EXPECT_EQ(paste_text(shared("ok"), c.html, WriteOptions{}, *clipboard, *synthesizer,
                           platform.clock()),
                c.returned);
      messages = streams.log_messages();
      for (const auto& event : platform.events()) {
        events.push_back(std::to_string(event.at_ms) + " " + event.what);
      }
      EXPECT_EQ(platform.virtual_clock().elapsed_ms(), c.elapsed_ms);
    }
    EXPECT_THAT(messages, ElementsAreArray(c.messages));
    EXPECT_THAT(events, ElementsAreArray(c.events));
    // Whatever the synthesizer still counted as held went up when it was discarded.
    EXPECT_TRUE(platform.held_keys().empty());
  }
}

}  // namespace
}  // namespace inkpress
