// Timed pasteboard reads and the HTML that a copy yields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "quillpick/platform/portable_services.h"
#include "quillpick/rich_text.h"
#include "support/fake_platform.h"

namespace quillpick {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::HasSubstr;
using testing::logged;
using ::testing::Not;

std::vector<std::uint8_t> bytes(std::string_view s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

TEST(HtmlFromClipboard, StalledHtmlReadTimesOutAtTwoSecondsThenRtfIsRead) {
  FakePlatform p;
  p.set_pasteboard({.html = "<p>late</p>", .rtf = bytes("{\\rtf1 Hi}")});
  p.stall("read html", 3.0);
  const auto html = getHtmlFromClipboard(p);
  ASSERT_TRUE(html);
  EXPECT_THAT(*html, HasSubstr("<p>Hi</p>"));
  EXPECT_THAT(
      p.log_lines(),
      ElementsAre(logged("Available clipboard types: [\"text/html\", \"text/rtf\"]"),
                  logged("Checking for direct HTML on clipboard..."),
                  logged("Clipboard read timed out after 2000ms"),
                  logged("Checking for RTF on clipboard..."),
                  logged("Found RTF data: 10 bytes, converting to HTML..."),
                  logged("Converted RTF to HTML: " + std::to_string(html->size()) + " chars")));
  EXPECT_EQ(p.first_event_at("read rtf"), 2.0);
  EXPECT_EQ(p.virtual_clock().now_us(), 2'000'000);
}

TEST(HtmlFromClipboard, ReadsThatFinishInTimeAreUsed) {
  FakePlatform p;
  p.set_pasteboard({.html = "<b>x</b>", .rtf = bytes("{\\rtf1 no}")});
  p.stall("read html", 1.999);
  EXPECT_EQ(getHtmlFromClipboard(p), "<b>x</b>");
  EXPECT_THAT(p.event_names(), Not(Contains("read rtf")));
  EXPECT_EQ(p.log_lines().back(), logged("Found HTML content: 8 chars"));
  EXPECT_EQ(p.virtual_clock().now_us(), 1'999'000);
}

TEST(HtmlFromClipboard, OutcomesByPasteboardContent) {
  struct Case {
    const char* name;
    testing::PasteboardContent content;
    std::vector<std::string> fail;
    std::optional<std::string> html;
    std::string last_line;
  };
  const std::vector<Case> cases = {
      {"empty html string is an answer",
       {.html = "", .rtf = bytes("{\\rtf1 x}")},
       {},
       "",
       "Found HTML content: 0 chars"},
      {"only plain text",
       {.text = "t"},
       {},
       std::nullopt,
       "No HTML or RTF content found on clipboard"},
      {"rtf that is not rtf",
       {.rtf = bytes("plain")},
       {},
       std::nullopt,
       "No HTML or RTF content found on clipboard"},
      {"converter fails",
       {.rtf = bytes("{\\rtf1 x}")},
       {"rtf to html"},
       std::nullopt,
       "No HTML or RTF content found on clipboard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    p.set_pasteboard(c.content);
    for (const std::string& op : c.fail) p.fail(op);
    EXPECT_EQ(getHtmlFromClipboard(p), c.html);
    EXPECT_EQ(p.log_lines().back(), logged(c.last_line));
  }
}

TEST(HtmlFromClipboard, NoTypesListMeansNoTypesLine) {
  FakePlatform p;
  p.fail("types");
  p.set_pasteboard({.html = "h"});
  EXPECT_EQ(getHtmlFromClipboard(p), "h");
  EXPECT_EQ(p.log_lines().front(), logged("Checking for direct HTML on clipboard..."));
}

// A read that finishes after its caller gave up must store into a cell that is still alive.
// Runs on real threads; the sanitizer build checks the late store.
TEST(TimedRead, LateReadOnRealThreadOutlivesTheCall) {
  FakePlatform p;
  ThreadWorkQueue threads;
  p.use_queue(&threads);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    const auto result = readClipboardWithTimeout<std::string>(
        p,
        [released, finished]() -> std::optional<std::string> {
          released.wait();
          *finished = true;
          return std::string(1 << 16, 'x');
        },
        10);
    EXPECT_EQ(result, std::nullopt);
  }
  EXPECT_EQ(p.log_lines().back(), logged("Clipboard read timed out after 10ms"));
  release.set_value();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!*finished && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(*finished);
}

TEST(TimedRead, RealThreadResultArrivesWhenInTime) {
  FakePlatform p;
  ThreadWorkQueue threads;
  p.use_queue(&threads);
  const auto result = readClipboardWithTimeout<std::vector<std::uint8_t>>(
      p, [] { return std::optional<std::vector<std::uint8_t>>(bytes("rtf")); }, 10'000);
  EXPECT_EQ(result, bytes("rtf"));
  EXPECT_TRUE(p.log_lines().empty());
}

}  // namespace
}  // namespace quillpick
