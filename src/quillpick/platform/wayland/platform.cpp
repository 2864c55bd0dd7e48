// Wayland backend of quillpick: a virtual keyboard for the copy keystroke, data control for the
// clipboard, AT-SPI for the accessibility route (the same code as on X11).
#include "quillpick/platform/platform.h"

#include <memory>
#include <mutex>

#include "common/process.h"
#include "common/wayland/clipboard.h"
#include "common/wayland/connection.h"
#include "common/wayland/toplevels.h"
#include "common/linux/app_classes.h"
#include "quillpick/platform/linux/backends.h"
#include "quillpick/platform/linux/clipboard_pasteboard.h"
#include "quillpick/platform/linux/linux_platform.h"
#include "quillpick/platform/portable_services.h"
#include "quillpick/platform/wayland/wayland_keyboard.h"
#include "quillpick/platform/linux/atspi_selection.h"

namespace quillpick {
namespace {

// Trust means what the programs need from the desktop: a compositor that takes synthesized
// keys from applications. GNOME and KDE offer none, and there the answer is false.
// The X windows of the desktop (Xwayland's) are asked through X, which names their class, their
// process and their PRIMARY; Xwayland has an active window only while one of them has the focus.
class WaylandAccessibility final : public Accessibility {
 public:
  explicit WaylandAccessibility(Accessibility* xwayland) : xwayland_(xwayland) {}

  bool is_trusted() override {
    auto connection = common::wayland::Connection::open();
    return connection && (*connection)->has_global(common::wayland::kVirtualKeyboardManager);
  }

  bool is_trusted_with_prompt() override {
    linux_desktop::enable_accessibility_bus();
    return is_trusted();
  }

  // GNOME and KDE: their applications still answer accessibility queries.
  std::optional<std::string> accessibility_only_error() override {
    auto connection = common::wayland::Connection::open();
    if (!connection || (*connection)->has_global(common::wayland::kVirtualKeyboardManager)) {
      return std::nullopt;
    }
    return "No selected text found through accessibility, and the copy shortcut cannot be "
           "sent: " +
           std::string(common::wayland::kNoVirtualKeyboardError);
  }

  // Wayland names no window's process: the application whose frame is ACTIVE is asked, or the
  // process of Xwayland's active window when there is one.
  SelectedTextQuery focused_selected_text() override {
    if (xwayland_) return xwayland_->focused_selected_text();
    return linux_desktop::query_focused_selection(std::nullopt);
  }

  // An X terminal's PRIMARY, as on an X11 desktop.
  OwnSelectionRead frontmost_own_selection() override {
    if (xwayland_) return xwayland_->frontmost_own_selection();
    return Accessibility::frontmost_own_selection();
  }

 private:
  Accessibility* xwayland_;
};

class WaylandWorkspace final : public Workspace {
 public:
  explicit WaylandWorkspace(Workspace* xwayland) : xwayland_(xwayland) {}

  // The WM_CLASS of Xwayland's active window, else the app_id of the activated toplevel: not
  // every compositor names the toplevels of X windows by their class.
  std::optional<std::string> frontmost_application_id() override {
    if (xwayland_) {
      if (auto x_class = xwayland_->frontmost_application_id()) return x_class;
    }
    return common::wayland::activated_app_id();
  }

  bool is_file_manager(std::string_view application_id) override {
    return common::linux_desktop::is_file_manager_class(application_id);
  }

  // Terminals get no copy keystroke here either: X terminals under Xwayland are listed by
  // their class, and several of them interrupt the running program on Control+Shift+C.
  bool is_terminal(std::string_view application_id) override {
    return common::linux_desktop::terminal_family({}, application_id).has_value();
  }

 private:
  Workspace* xwayland_;
};

using WaylandPasteboard = linux_desktop::ClipboardPasteboard<common::wayland::Clipboard>;

class WaylandPlatform final : public linux_desktop::LinuxPlatform {
 public:
  explicit WaylandPlatform(std::unique_ptr<Platform> xwayland) : xwayland_(std::move(xwayland)) {}

  // The text the copy route put back must stay pasteable after the process ends.
  ~WaylandPlatform() override {
    if (!pasteboard_ || !pasteboard_->wrote()) return;
    common::end_answer_stream();
    if (auto clipboard = common::wayland::Clipboard::instance()) {
      if (auto error = clipboard.value()->persist_on_exit()) {
        system_log_.log("[quillpick] Clipboard not kept after exit: " + *error);
      }
    }
  }

  Accessibility& accessibility() override { return accessibility_; }
  Workspace& workspace() override { return workspace_; }

  std::shared_ptr<Pasteboard> general_pasteboard() override {
    std::lock_guard lock(pasteboard_mutex_);
    if (pasteboard_) return pasteboard_;
    auto clipboard = common::wayland::Clipboard::instance();
    if (!clipboard) {
      system_log_.log("[quillpick] Clipboard unavailable: " + clipboard.error());
      return std::make_shared<linux_desktop::UnavailablePasteboard>();
    }
    pasteboard_ = std::make_shared<WaylandPasteboard>(*clipboard.value(), system_log_);
    return pasteboard_;
  }

  Keyboard& keyboard() override { return keyboard_; }
  Clock& clock() override { return clock_; }
  WorkQueue& queue() override { return queue_; }
  SystemLog& system_log() override { return system_log_; }
  RichText& rich_text() override { return rich_text_; }

 private:
  std::unique_ptr<Platform> xwayland_;
  SystemClock clock_;
  WaylandAccessibility accessibility_{xwayland_ ? &xwayland_->accessibility() : nullptr};
  WaylandWorkspace workspace_{xwayland_ ? &xwayland_->workspace() : nullptr};
  wayland::WaylandKeyboard keyboard_{clock_};
  std::mutex pasteboard_mutex_;
  std::shared_ptr<WaylandPasteboard> pasteboard_;
  ThreadWorkQueue queue_;
  ProcessSystemLog system_log_;
  PortableRichText rich_text_;
};

}  // namespace

std::unique_ptr<Platform> make_wayland_platform(std::unique_ptr<Platform> xwayland) {
  return std::make_unique<WaylandPlatform>(std::move(xwayland));
}

}  // namespace quillpick
