#include "quillpick/accessibility_route.h"

#include "quillpick/diagnostics.h"
#include "quillpick/unicode_text.h"

namespace quillpick {

namespace {

// An application that has not built its accessible tree yet (it has only just started) is
// asked again for this long, at this pace, before the route gives up.
constexpr double kNotReadyRetrySeconds = 2.0;
constexpr double kNotReadyPollSeconds = 0.2;

SelectedTextQuery queryUntilReady(Platform& platform) {
  SelectedTextQuery query = platform.accessibility().focused_selected_text();
  if (!query.not_ready) return query;
  logLine(platform.system_log(),
          "Accessibility: Not ready (error: " + std::to_string(query.error_code) +
              "), asking again for " + formatSeconds(kNotReadyRetrySeconds) + "s at most");
  Clock& clock = platform.clock();
  const double first_failure = clock.now_seconds();
  while (query.not_ready && clock.now_seconds() - first_failure < kNotReadyRetrySeconds) {
    clock.sleep_seconds(kNotReadyPollSeconds);
    query = platform.accessibility().focused_selected_text();
  }
  return query;
}

}  // namespace

std::optional<std::string> getSelectedTextViaAccessibility(Platform& platform) {
  SystemLog& log = platform.system_log();
  SelectedTextQuery query = queryUntilReady(platform);
  switch (query.outcome) {
    case SelectedTextQuery::Outcome::NoFocusedElement:
      logLine(log, "Accessibility: Could not get focused element (error: " +
                       std::to_string(query.error_code) + ")");
      return std::nullopt;
    case SelectedTextQuery::Outcome::NoSelectedText:
      logLine(log, "Accessibility: Could not get selected text (error: " +
                       std::to_string(query.error_code) + ")");
      return std::nullopt;
    case SelectedTextQuery::Outcome::Text:
      break;
  }
  if (query.text.empty()) {
    logLine(log, "Accessibility: Selected text is empty");
    return std::nullopt;
  }
  logLine(log, "Accessibility: Got " + std::to_string(graphemeCount(query.text)) + " chars");
  return std::move(query.text);
}

}  // namespace quillpick
