// Wayland backend of quillpick: a virtual keyboard for the copy keystroke, data control for the
// clipboard, AT-SPI for the accessibility route (the same code as on X11).
#include "quillpick/platform/platform.h"

#include <memory>

#include "common/wayland/clipboard.h"
#include "common/wayland/connection.h"
#include "common/wayland/key_sender.h"
#include "common/wayland/toplevels.h"
#include "quillpick/platform/linux/atspi_selection.h"
#include "quillpick/platform/linux/backends.h"
#include "quillpick/platform/linux/linux_platform.h"
#include "quillpick/platform/portable_services.h"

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

class WaylandWorkspace final : public linux_desktop::LinuxWorkspace {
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

 private:
  Workspace* xwayland_;
};

class WaylandPlatform final : public linux_desktop::ClipboardPlatform<common::wayland::Clipboard> {
 public:
  explicit WaylandPlatform(std::unique_ptr<Platform> xwayland) : xwayland_(std::move(xwayland)) {}

  Accessibility& accessibility() override { return accessibility_; }
  Workspace& workspace() override { return workspace_; }
  // Made on first use: commands that type nothing put no keyboard on the seat.
  Keyboard& keyboard() override {
    if (!keyboard_) keyboard_ = make_keyboard();
    return *keyboard_;
  }
  Clock& clock() override { return clock_; }

 private:
  std::unique_ptr<Keyboard> make_keyboard() {
    auto virtual_keyboard = common::wayland::VirtualKeyboard::create();
    if (!virtual_keyboard) {
      return std::make_unique<common::UnavailableKeyboard>(virtual_keyboard.error());
    }
    return std::make_unique<common::SenderKeyboard>(
        std::make_unique<common::wayland::VirtualKeySender>(std::move(virtual_keyboard).value()),
        clock_);
  }

  std::unique_ptr<Platform> xwayland_;
  common::SystemClock clock_;
  WaylandAccessibility accessibility_{xwayland_ ? &xwayland_->accessibility() : nullptr};
  WaylandWorkspace workspace_{xwayland_ ? &xwayland_->workspace() : nullptr};
  std::unique_ptr<Keyboard> keyboard_;
};

}  // namespace

std::unique_ptr<Platform> make_wayland_platform(std::unique_ptr<Platform> xwayland) {
  return std::make_unique<WaylandPlatform>(std::move(xwayland));
}

}  // namespace quillpick
