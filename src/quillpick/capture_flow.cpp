#include "quillpick/capture_flow.h"

#include <string>

#include "quillpick/accessibility_route.h"
#include "quillpick/copy_route.h"
#include "quillpick/diagnostics.h"
#include "quillpick/responses.h"
#include "quillpick/unicode_text.h"

namespace quillpick {
namespace {

struct Run {
  Platform& platform;
  std::FILE* out;
  double start;

  void log(const std::string& message) { logLine(platform.system_log(), message); }
  double since(double moment) { return platform.clock().now_seconds() - moment; }
  double now() { return platform.clock().now_seconds(); }
};

// The accessibility route; true when it printed its success. `next` names what follows a failure.
bool tryAccessibility(Run& run, std::string_view next) {
  run.log("Trying accessibility API...");
  const double accessibility_start = run.now();
  std::optional<std::string> text = getSelectedTextViaAccessibility(run.platform);
  if (text) {
    run.log("SUCCESS via accessibility in " + formatSeconds(run.since(run.start)) + "s");
    outputSuccess(run.out, std::move(text), "accessibility", std::nullopt, std::nullopt);
    return true;
  }
  run.log("Accessibility failed in " + formatSeconds(run.since(accessibility_start)) + "s, " +
          std::string(next));
  return false;
}

// A terminal's selection without any keystroke: like the accessibility route, it touches neither
// the clipboard nor the keyboard, and is reported as that route.
void terminalSelection(Run& run) {
  OwnSelectionRead read = run.platform.accessibility().frontmost_own_selection();
  if (!read.text || read.text->empty()) {
    run.log("Terminal selection: nothing read (" + read.source + "), no copy shortcut sent");
    run.log("FAILED total time: " + formatSeconds(run.since(run.start)) + "s");
    outputError(run.out, kNothingCopiedMessage);
    return;
  }
  run.log("Terminal selection: got " + std::to_string(graphemeCount(*read.text)) + " chars from " +
          read.source);
  run.log("SUCCESS via accessibility in " + formatSeconds(run.since(run.start)) + "s");
  outputSuccess(run.out, std::move(read.text), "accessibility", std::nullopt, std::nullopt);
}

// No synthesized input on this desktop, so no copy route: the accessibility route alone, and the
// platform's words for what is missing when it finds nothing.
void accessibilityOnly(Run& run, const std::string& error) {
  if (tryAccessibility(run, "no copy route on this desktop")) return;
  run.log("FAILED total time: " + formatSeconds(run.since(run.start)) + "s");
  outputError(run.out, error);
}

void copyRoute(Run& run) {
  run.log("Starting CGEvent method...");
  const double copy_start = run.now();
  std::optional<ClipboardCaptureResult> result = getSelectedTextViaCGEvent(run.platform);
  if (!result) {
    run.log("CGEvent failed in " + formatSeconds(run.since(copy_start)) + "s");
    run.log("FAILED total time: " + formatSeconds(run.since(run.start)) + "s");
    outputError(run.out, kNothingCopiedMessage);
    return;
  }
  run.log("SUCCESS via CGEvent in " + formatSeconds(run.since(copy_start)) +
          "s (total: " + formatSeconds(run.since(run.start)) + "s)");
  std::optional<std::vector<std::string>> paths;
  if (!result->filePaths.empty()) paths = std::move(result->filePaths);
  outputSuccess(run.out, std::move(result->text), "cgevent", std::move(result->html),
                std::move(paths));
}

}  // namespace

void getSelection(Platform& platform, std::FILE* out) {
  Run run{platform, out, platform.clock().now_seconds()};
  run.log("Starting get-selection");
  const bool trusted = platform.accessibility().is_trusted();
  run.log(std::string("AXIsProcessTrusted: ") + boolText(trusted));
  if (!trusted) {
    if (auto error = platform.accessibility().accessibility_only_error()) {
      accessibilityOnly(run, *error);
      return;
    }
    outputError(out, kPermissionRequiredMessage);
    return;
  }
  Workspace& workspace = platform.workspace();
  const std::string app = workspace.frontmost_application_id().value_or("unknown");
  const bool file_manager = workspace.is_file_manager(app);
  run.log("Frontmost app: " + app + ", finder=" + boolText(file_manager));
  if (file_manager) {
    run.log("Finder detected, skipping accessibility API and using CGEvent copy for file paths");
    copyRoute(run);
    return;
  }
  if (workspace.is_terminal(app)) {
    if (!tryAccessibility(run, "reading the terminal's own selection")) terminalSelection(run);
    return;
  }
  if (tryAccessibility(run, "trying CGEvent")) return;
  copyRoute(run);
}

}  // namespace quillpick
