// This program is built without libquillpick-session.so beside it: every call that needs the
// module must fail the way its callers already handle, never crash or block.
#include <gtest/gtest.h>

#include "quillpick/platform/linux/atspi_selection.h"
#include "quillpick/platform/linux/clipboard_pasteboard.h"

namespace {

TEST(SessionModuleMissing, AccessibilityCallsReportTheMissingModule) {
  quillpick::SelectedTextQuery query = quillpick::linux_desktop::query_focused_selection(1234);
  EXPECT_EQ(query.outcome, quillpick::SelectedTextQuery::Outcome::NoFocusedElement);
  EXPECT_EQ(query.error_code, quillpick::linux_desktop::kAtspiSessionModuleMissing);
  EXPECT_TRUE(query.text.empty());
  EXPECT_FALSE(quillpick::linux_desktop::accessibility_bus_enabled());
  EXPECT_FALSE(quillpick::linux_desktop::enable_accessibility_bus());
}

// Decoding file URLs needs nothing from the module: without it the paths of copied files would
// come back as raw file:// strings.
TEST(SessionModuleMissing, UrlsStillParse) {
  quillpick::ParsedUrl file = quillpick::linux_desktop::parse_url_string("file:///tmp/a%20b");
  EXPECT_TRUE(file.parsed);
  EXPECT_TRUE(file.is_file_url);
  EXPECT_EQ(file.path, "/tmp/a b");
  quillpick::ParsedUrl web = quillpick::linux_desktop::parse_url_string("https://example.org/");
  EXPECT_TRUE(web.parsed);
  EXPECT_FALSE(web.is_file_url);
}

}  // namespace
