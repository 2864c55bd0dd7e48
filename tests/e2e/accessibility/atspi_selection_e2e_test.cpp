// The AT-SPI selection query against a real GTK window on a private session bus.
// Suites by the session they need (see CMakeLists.txt):
//   AtspiSelection   session with accessibility on (E2E_A11Y=1)
//   AtspiBusSwitch   session with accessibility off
//   AtspiNoBus       no session bus at all
//   AtspiBareBus     a session bus on which nothing has started the accessibility bus yet
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "quillpick/platform/linux/atspi_focus_search.h"
#include "quillpick/platform/linux/atspi_selection.h"
#include "textwin_process.h"

namespace {

using quillpick::SelectedTextQuery;
using Outcome = SelectedTextQuery::Outcome;
using namespace std::chrono_literals;
using namespace quillpick::linux_desktop;

// The window may be mapped before its bridge has registered; the first answers can be "no
// application" for a moment.
SelectedTextQuery query_until_text(std::optional<int> pid) {
  SelectedTextQuery last;
  e2e::eventually([&] {
    last = query_focused_selection(pid);
    return last.outcome == Outcome::Text;
  });
  return last;
}

e2e::TextWindow::Options window_with(std::string text, std::string select) {
  return {{"--title", "atspi", "--text", std::move(text), "--select", std::move(select)}, {}};
}

struct SelectionCase {
  const char* name;
  const char* content;
  const char* select;  // character offsets
  const char* expected;
};

class AtspiSelectionText : public testing::TestWithParam<SelectionCase> {};

TEST_P(AtspiSelectionText, GivesTheSelectedCharactersUnchanged) {
  const auto& c = GetParam();
  e2e::TextWindow window(window_with(c.content, c.select));
  ASSERT_TRUE(window.ready()) << window.error();
  SelectedTextQuery query = query_until_text(window.pid());
  ASSERT_EQ(query.outcome, Outcome::Text) << "error code " << query.error_code;
  EXPECT_EQ(query.error_code, 0);
  EXPECT_EQ(query.text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    AtspiSelection, AtspiSelectionText,
    testing::Values(SelectionCase{"SpacesAndLineBreakKept", "  first line \n second  ", "0:24",
                                  "  first line \n second  "},
                    SelectionCase{"PartOfALine", "alpha beta gamma", "6:10", "beta"},
                    SelectionCase{"SpacesOnly", "a    b", "1:5", "    "},
                    // Offsets count characters: a byte-based reading would cut inside these.
                    SelectionCase{"OffsetsAreCharacters",
                                  "h\u00e9llo w\u00f6rld \U0001F44D\U0001F3FD!", "6:14",
                                  "w\u00f6rld \U0001F44D\U0001F3FD"},
                    SelectionCase{"NothingSelected", "some text", "4:4", ""}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

// Toolkits without the Collection interface get the bounded walk; GTK has the interface, so
// the walk is forced here.
TEST(AtspiSelection, TheFallbackWalkFindsTheSameFocusedElement) {
  e2e::TextWindow window(window_with("  walk\nfound ", "0:13"));
  ASSERT_TRUE(window.ready()) << window.error();
  ASSERT_EQ(query_until_text(window.pid()).text, "  walk\nfound ");
  SelectedTextQuery query =
      query_focused_selection(window.pid(), kAtspiCallTimeout, FocusSearch::WalkOnly);
  ASSERT_EQ(query.outcome, Outcome::Text) << "error code " << query.error_code;
  EXPECT_EQ(query.text, "  walk\nfound ");

  e2e::TextWindow front(window_with("in front", "0:2"));
  ASSERT_TRUE(front.ready()) << front.error();
  ASSERT_EQ(query_until_text(front.pid()).text, "in");
  query = query_focused_selection(window.pid(), kAtspiCallTimeout, FocusSearch::WalkOnly);
  EXPECT_EQ(query.outcome, Outcome::NoFocusedElement);
  EXPECT_EQ(query.error_code, kAtspiNoFocusedElement);
}

TEST(AtspiSelection, WithoutAPidTheApplicationWithTheActiveWindowIsUsed) {
  e2e::TextWindow window(window_with("pick me", "5:7"));
  ASSERT_TRUE(window.ready()) << window.error();
  SelectedTextQuery query = query_until_text(std::nullopt);
  ASSERT_EQ(query.outcome, Outcome::Text) << "error code " << query.error_code;
  EXPECT_EQ(query.text, "me");
}

TEST(AtspiSelection, AWindowWithoutItsBridgeIsNoApplication) {
  // A bridged window first, so the accessibility bus is known to work in this session.
  e2e::TextWindow bridged(window_with("bridged", "0:7"));
  ASSERT_TRUE(bridged.ready()) << bridged.error();
  ASSERT_EQ(query_until_text(bridged.pid()).text, "bridged");

  e2e::TextWindow::Options options = window_with("no bridge", "0:2");
  options.extra_environment.push_back("NO_AT_BRIDGE=1");
  e2e::TextWindow window(options);
  ASSERT_TRUE(window.ready()) << window.error();
  SelectedTextQuery query = query_focused_selection(window.pid());
  EXPECT_EQ(query.outcome, Outcome::NoFocusedElement);
  EXPECT_EQ(query.error_code, kAtspiNoApplication);
}

TEST(AtspiSelection, AnApplicationWithoutTheFocusHasNoFocusedElement) {
  e2e::TextWindow behind(window_with("behind", "0:6"));
  ASSERT_TRUE(behind.ready()) << behind.error();
  ASSERT_EQ(query_until_text(behind.pid()).text, "behind");
  e2e::TextWindow front(window_with("in front", "0:2"));
  ASSERT_TRUE(front.ready()) << front.error();
  ASSERT_EQ(query_until_text(front.pid()).text, "in");

  SelectedTextQuery query = query_focused_selection(behind.pid());
  EXPECT_EQ(query.outcome, Outcome::NoFocusedElement);
  EXPECT_EQ(query.error_code, kAtspiNoFocusedElement);
}

TEST(AtspiSelection, AFocusedButtonHasNoTextInterface) {
  e2e::ChildProcess dialog({"zenity", "--question", "--text", "Proceed?"});
  ASSERT_TRUE(dialog.started());
  SelectedTextQuery query;
  // Until the dialog has registered and mapped, it is "no application" or "nothing focused".
  e2e::eventually([&] {
    query = query_focused_selection(dialog.pid());
    return query.outcome == Outcome::NoSelectedText;
  });
  EXPECT_EQ(query.outcome, Outcome::NoSelectedText);
  EXPECT_EQ(query.error_code, kAtspiNoTextInterface);
}

TEST(AtspiSelection, AHungApplicationTimesOutQuickly) {
  e2e::TextWindow window(window_with("frozen", "0:6"));
  ASSERT_TRUE(window.ready()) << window.error();
  ASSERT_EQ(query_until_text(window.pid()).text, "frozen");

  window.suspend();
  auto started = std::chrono::steady_clock::now();
  SelectedTextQuery query = query_focused_selection(window.pid(), 200ms);
  auto took = std::chrono::steady_clock::now() - started;
  window.resume();
  EXPECT_NE(query.outcome, Outcome::Text);
  EXPECT_EQ(query.error_code, kAtspiCallTimedOut);
  // One timed-out call ends the route; it does not try every element in turn.
  EXPECT_LT(took, 1s);
}

TEST(AtspiBusSwitch, EnablingTurnsIsEnabledOnAndKeepsItOn) {
  ASSERT_FALSE(accessibility_bus_enabled()) << "the session starts with accessibility off";
  EXPECT_TRUE(enable_accessibility_bus());
  EXPECT_TRUE(accessibility_bus_enabled());
  EXPECT_TRUE(enable_accessibility_bus()) << "enabling twice is no failure";
  EXPECT_TRUE(accessibility_bus_enabled());
}

TEST(AtspiNoBus, NoSessionBusGivesNoBusAtOnce) {
  auto started = std::chrono::steady_clock::now();
  SelectedTextQuery query = query_focused_selection(1234);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(query.outcome, Outcome::NoFocusedElement);
  EXPECT_EQ(query.error_code, kAtspiNoAccessibilityBus);
  EXPECT_LT(took, 100ms);
  EXPECT_FALSE(accessibility_bus_enabled());
  EXPECT_FALSE(enable_accessibility_bus());
}

TEST(AtspiBareBus, TheQueryDoesNotStartTheAccessibilityBusButEnablingDoes) {
  auto started = std::chrono::steady_clock::now();
  SelectedTextQuery query = query_focused_selection(1234);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(query.error_code, kAtspiNoAccessibilityBus);
  EXPECT_LT(took, 200ms);
  EXPECT_FALSE(accessibility_bus_enabled()) << "reading the switch must not start the service";

  EXPECT_TRUE(enable_accessibility_bus(5s)) << "the session bus starts the service on demand";
  EXPECT_TRUE(accessibility_bus_enabled());
  query = query_focused_selection(1234);
  EXPECT_EQ(query.outcome, Outcome::NoFocusedElement);
  EXPECT_EQ(query.error_code, kAtspiNoApplication) << "the bus is there now, the pid is not";
}

}  // namespace
