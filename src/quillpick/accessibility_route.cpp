#include "quillpick/accessibility_route.h"

#include "quillpick/diagnostics.h"
#include "quillpick/unicode_text.h"

namespace quillpick {

std::optional<std::string> getSelectedTextViaAccessibility(Platform& platform) {
  SystemLog& log = platform.system_log();
  SelectedTextQuery query = platform.accessibility().focused_selected_text();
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
