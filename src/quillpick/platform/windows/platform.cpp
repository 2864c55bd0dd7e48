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

// The general pasteboard over the Windows clipboard: text, HTML and rich text through the
// shared read rules, the copied files from CF_HDROP. Writes that fail are logged: the interface
// cannot report them, and a restore that silently did not happen leaves the clipboard changed.
class WindowsPasteboard final : public Pasteboard {
 public:
  WindowsPasteboard(WindowsClipboard& clipboard, SystemLog& log)
      : clipboard_(clipboard), reader_(clipboard.reader()), log_(log) {
    reader_.set_log(
        [this](std::string_view line) { log_.log("[quillpick] " + std::string(line)); });
  }
  ~WindowsPasteboard() override { reader_.set_log(nullptr); }

  std::optional<std::vector<std::string>> types() override {
    auto targets = reader_.targets();
    if (!targets) return std::nullopt;
    return std::move(targets).value();
  }

  std::optional<std::string> string_for_type(PasteboardType type) override {
    if (type == PasteboardType::String) {
      auto text = reader_.read_text();
      if (!text) return std::nullopt;
      return std::move(text).value();
    }
    if (type == PasteboardType::Html) {
      auto html = reader_.read_html();
      if (!html) return std::nullopt;
      return std::move(html).value();
    }
    return std::nullopt;
  }

  std::optional<std::vector<std::uint8_t>> data_for_type(PasteboardType type) override {
    if (type == PasteboardType::Rtf) {
      auto rtf = reader_.read_rtf();
      if (!rtf) return std::nullopt;
      return std::move(rtf).value();
    }
    auto text = string_for_type(type);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
  }

  std::optional<std::vector<UrlObject>> read_file_url_objects() override {
    auto block = reader_.read_target(common::windows::kFileDropForm);
    if (!block) return std::nullopt;
    auto paths = common::windows::parse_drop_files(
        std::string_view(reinterpret_cast<const char*>(block->data()), block->size()));
    if (!paths || paths->empty()) return std::nullopt;
    std::vector<UrlObject> objects;
    for (std::string& path : *paths) objects.push_back(UrlObject{true, std::move(path)});
    return objects;
  }

  std::optional<std::vector<std::optional<std::string>>> item_file_url_strings() override {
    return std::nullopt;
  }
  std::optional<PropertyList> file_name_list() override { return std::nullopt; }

  std::optional<common::clipboard::Snapshot> save_contents() override {
    auto snapshot = reader_.read_snapshot();
    if (!snapshot || snapshot->empty()) return std::nullopt;
    return std::move(snapshot).value();
  }
  void restore_contents(const common::clipboard::Snapshot& snapshot) override {
    log_failure("put the saved content back on", clipboard_.set_snapshot(snapshot));
  }

  void clear_contents() override { log_failure("clear", clipboard_.clear()); }
  void set_string(std::string_view text) override {
    log_failure("set the text of", clipboard_.set_text(std::string(text)));
  }
  // Files come as paths (CF_HDROP), never as URLs to parse.
  ParsedUrl parse_url(std::string_view) override { return ParsedUrl{}; }

 private:
  void log_failure(std::string_view what, const common::MaybeError& error) {
    if (error) log_.log("[quillpick] Failed to " + std::string(what) + " the clipboard: " + *error);
  }

  WindowsClipboard& clipboard_;
  common::clipboard::Reader& reader_;
  SystemLog& log_;
};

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
    return common::windows::hold_windows_session<SessionLock>([this] {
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
