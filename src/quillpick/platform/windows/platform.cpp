// Windows backend of quillpick: UI Automation or the focused edit control for the accessibility
// route, SendInput for the copy shortcut, the Windows clipboard.
//
// Windows has no permission for synthesized input or accessibility queries to grant (a program
// of lower integrity than its target is refused silently, which no call can tell beforehand),
// so check-accessibility and request-accessibility answer true.
#include "quillpick/platform/platform.h"

#include <mutex>

#include "common/windows/applications.h"
#include "common/windows/clipboard.h"
#include "common/windows/drop_files.h"
#include "common/windows/foreground.h"
#include "common/windows/key_sender.h"
#include "common/windows/session_lock.h"
#include "quillpick/platform/clipboard_pasteboard.h"
#include "quillpick/platform/portable_services.h"
#include "quillpick/platform/windows/selection_query.h"

namespace quillpick {
namespace {

using WindowsClipboard = common::windows::Clipboard;

class WindowsAccessibility final : public Accessibility {
 public:
  bool is_trusted() override { return true; }
  bool is_trusted_with_prompt() override { return true; }
  SelectedTextQuery focused_selected_text() override { return windows::focused_selection(); }
};

class WindowsWorkspace final : public Workspace {
 public:
  std::optional<std::string> frontmost_application_id() override {
    return common::windows::foreground_application_id();
  }
  bool is_file_manager(std::string_view application_id) override {
    return common::windows::is_file_manager_application(application_id);
  }
  bool is_terminal(std::string_view application_id) override {
    return common::windows::is_terminal_application(application_id);
  }
};

// Copied files come as paths (CF_HDROP), never as URLs to parse.
struct DropFileLists {
  static std::optional<std::vector<UrlObject>> url_objects(common::clipboard::Reader& reader) {
    auto block = reader.read_target(common::windows::kFileDropForm);
    if (!block) return std::nullopt;
    auto paths = common::windows::parse_drop_files(
        std::string_view(reinterpret_cast<const char*>(block->data()), block->size()));
    if (!paths || paths->empty()) return std::nullopt;
    std::vector<UrlObject> objects;
    for (std::string& path : *paths) objects.push_back(UrlObject{true, std::move(path)});
    return objects;
  }
  static std::optional<std::vector<std::optional<std::string>>> item_url_strings(
      common::clipboard::Reader&) {
    return std::nullopt;
  }
  static ParsedUrl parse_url(std::string_view) { return ParsedUrl{}; }
};

// The general pasteboard over the Windows clipboard: text, HTML and rich text through the
// shared read rules, the copied files from CF_HDROP.
using WindowsPasteboard = ClipboardPasteboard<WindowsClipboard, DropFileLists>;

class WindowsPlatform final : public Platform {
 public:
  Accessibility& accessibility() override { return accessibility_; }
  Workspace& workspace() override { return workspace_; }

  std::shared_ptr<Pasteboard> general_pasteboard() override {
    std::lock_guard lock(pasteboard_mutex_);
    if (pasteboard_) return pasteboard_;
    auto clipboard = WindowsClipboard::instance();
    if (!clipboard) {
      log_.log("[quillpick] Clipboard unavailable: " + clipboard.error());
      return std::make_shared<EmptyPasteboard>();
    }
    pasteboard_ = std::make_shared<WindowsPasteboard>(*clipboard.value(), log_);
    return pasteboard_;
  }

  Keyboard& keyboard() override {
    if (!keyboard_) {
      keyboard_ = std::make_unique<common::SenderKeyboard>(
          common::windows::SendInputKeySender::create(), clock_);
      if (press_held_modifiers_) keyboard_->press_held_modifiers_too();
    }
    return *keyboard_;
  }
  Clock& clock() override { return clock_; }
  WorkQueue& queue() override { return queue_; }
  SystemLog& system_log() override { return log_; }
  RichText& rich_text() override { return rich_text_; }

  std::unique_ptr<SessionLock> lock_session() override {
    return common::hold_session_lock<SessionLock>(common::windows::SessionMutex::acquire(), [this] {
      log_.log("[quillpick] Another process kept the session lock; copying without it");
      if (keyboard_) keyboard_->press_held_modifiers_too();
      press_held_modifiers_ = true;
    });
  }

 private:
  WindowsAccessibility accessibility_;
  WindowsWorkspace workspace_;
  common::SystemClock clock_;
  ThreadWorkQueue queue_;
  ProcessSystemLog log_;
  PortableRichText rich_text_;
  std::mutex pasteboard_mutex_;
  std::shared_ptr<WindowsPasteboard> pasteboard_;
  std::unique_ptr<common::SenderKeyboard> keyboard_;
  bool press_held_modifiers_ = false;
};

}  // namespace

std::unique_ptr<Platform> make_platform() {
  return std::make_unique<WindowsPlatform>();
}

}  // namespace quillpick
