#include "quillpick/copy_route.h"

#include "quillpick/diagnostics.h"
#include "quillpick/file_path_capture.h"
#include "quillpick/pasteboard_services.h"
#include "quillpick/rich_text.h"
#include "quillpick/termination.h"
#include "quillpick/unicode_text.h"

namespace quillpick {
namespace {

constexpr double kModifierPollSeconds = 0.01;
constexpr double kBeforeClearSeconds = 0.05;
constexpr double kAfterKeystrokeSeconds = 0.15;
constexpr int kTextAttempts = 5;
constexpr double kBetweenAttemptsSeconds = 0.05;
constexpr double kBeforeRestoreSeconds = 0.05;

class CopyCapture {
 public:
  explicit CopyCapture(Platform& platform)
      : platform_(platform),
        log_(platform.system_log()),
        clock_(platform.clock()),
        pasteboard_(platform.general_pasteboard()) {}

  std::optional<ClipboardCaptureResult> run() {
    const std::unique_ptr<SessionLock> session = platform_.lock_session();
    saved_ = pasteboard_->save_contents();
    if (saved_ && !saved_->text_only()) {
      logLine(log_, "CGEvent: Saved clipboard: " + common::clipboard::describe(*saved_));
    }
    if (termination_requested()) return std::nullopt;
    waitForModifierKeysReleased(platform_);
    clock_.sleep_seconds(kBeforeClearSeconds);
    if (termination_requested()) return std::nullopt;
    pasteboard_->clear_contents();
    if (!sendCopyShortcut()) {
      if (saved_) restoreSaved(*pasteboard_, *saved_);
      return std::nullopt;
    }
    logLine(log_, "CGEvent: Sent Cmd+C");
    clock_.sleep_seconds(kAfterKeystrokeSeconds);
    if (termination_requested()) return stopAndRestore();
    std::vector<std::string> paths = getFilePathsFromClipboard(log_, *pasteboard_);
    if (!paths.empty()) return filePathResult(std::move(paths));
    return textResult();
  }

 private:
  bool sendCopyShortcut() {
    switch (platform_.keyboard().send_copy_shortcut()) {
      case CopyShortcutResult::Sent:
        return true;
      case CopyShortcutResult::KeyDownFailed:
        logLine(log_, "CGEvent: Failed to create key down event");
        return false;
      case CopyShortcutResult::KeyUpFailed:
        logLine(log_, "CGEvent: Failed to create key up event");
        return false;
    }
    return false;  // unreachable: every result is handled above
  }

  std::optional<ClipboardCaptureResult> stopAndRestore() {
    logLine(log_, "CGEvent: Stopped by a termination request");
    if (saved_) {
      restoreSaved(*pasteboard_, *saved_);
      logLine(log_, "CGEvent: Restored original clipboard");
    }
    return std::nullopt;
  }

  ClipboardCaptureResult filePathResult(std::vector<std::string> paths) {
    logLine(log_, "CGEvent: Got " + std::to_string(paths.size()) + " file path(s)");
    restoreAfterCapture();
    return ClipboardCaptureResult{std::nullopt, std::nullopt, std::move(paths)};
  }

  std::optional<ClipboardCaptureResult> textResult() {
    for (int attempt = 1; attempt <= kTextAttempts; ++attempt) {
      if (termination_requested()) return stopAndRestore();
      std::optional<std::string> text = pasteboard_->string_for_type(PasteboardType::String);
      if (text && !text->empty()) return withHtml(attempt, std::move(*text));
      clock_.sleep_seconds(kBetweenAttemptsSeconds);
    }
    if (saved_) {
      restoreSaved(*pasteboard_, *saved_);
      logLine(log_, "CGEvent: Restored original clipboard (no copy)");
    }
    logLine(log_, "CGEvent: No text copied");
    return std::nullopt;
  }

  ClipboardCaptureResult withHtml(int attempt, std::string text) {
    logLine(log_, "CGEvent: Got clipboard on attempt " + std::to_string(attempt) + ": " +
                      std::to_string(graphemeCount(text)) + " chars");
    logLine(log_, "Attempting HTML capture...");
    const double html_start = clock_.now_seconds();
    std::optional<std::string> html = getHtmlFromClipboard(platform_);
    logLine(log_, "HTML capture took " + formatSeconds(clock_.now_seconds() - html_start) + "s");
    restoreAfterCapture();
    return ClipboardCaptureResult{std::move(text), std::move(html), {}};
  }

  void restoreAfterCapture() {
    if (!saved_) return;
    clock_.sleep_seconds(kBeforeRestoreSeconds);
    restoreSaved(*pasteboard_, *saved_);
    logLine(log_, "CGEvent: Restored original clipboard");
  }

  Platform& platform_;
  SystemLog& log_;
  Clock& clock_;
  std::shared_ptr<Pasteboard> pasteboard_;
  std::optional<common::clipboard::Snapshot> saved_;
};

}  // namespace

bool waitForModifierKeysReleased(Platform& platform, std::int64_t timeoutMs) {
  Clock& clock = platform.clock();
  const double start = clock.now_seconds();
  const double limit = static_cast<double>(timeoutMs) / 1000.0;
  while (clock.now_seconds() - start < limit) {
    if (!anyModifierHeld(platform.keyboard().held_modifiers())) {
      logLine(platform.system_log(), "Modifier keys released");
      return true;
    }
    clock.sleep_seconds(kModifierPollSeconds);
  }
  logLine(platform.system_log(), "Timeout waiting for modifier keys to release");
  return false;
}

std::optional<ClipboardCaptureResult> getSelectedTextViaCGEvent(Platform& platform) {
  return CopyCapture(platform).run();
}

}  // namespace quillpick
