// This program is built without libquillpick-session.so beside it: every call that needs the
// module must fail the way its callers already handle, never crash or block.
#include <gtest/gtest.h>

#include "quillpick/platform/x11/atspi_selection.h"
#include "quillpick/platform/x11/x11_pasteboard.h"

namespace {

TEST(SessionModuleMissing, AccessibilityCallsReportTheMissingModule) {
  quillpick::SelectedTextQuery query = quillpick::x11::query_focused_selection(1234);
  EXPECT_EQ(query.outcome, quillpick::SelectedTextQuery::Outcome::NoFocusedElement);
  EXPECT_EQ(query.error_code, quillpick::x11::kAtspiSessionModuleMissing);
  EXPECT_TRUE(query.text.empty());
  EXPECT_FALSE(quillpick::x11::accessibility_bus_enabled());
  EXPECT_FALSE(quillpick::x11::enable_accessibility_bus());
}

// A file URL that cannot be decoded is kept as it is by the caller; other URLs need no module.
TEST(SessionModuleMissing, FileUrlsDoNotParseOtherUrlsStillDo) {
  quillpick::ParsedUrl file = quillpick::x11::parse_url_string("file:///tmp/a%20b");
  EXPECT_FALSE(file.parsed);
  EXPECT_FALSE(file.is_file_url);
  quillpick::ParsedUrl web = quillpick::x11::parse_url_string("https://example.org/");
  EXPECT_TRUE(web.parsed);
  EXPECT_FALSE(web.is_file_url);
}

}  // namespace
