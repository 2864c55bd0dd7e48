// Wayland backend of quillpick: a keyboard device of ours for the copy keystroke (a virtual
// keyboard, or KWin's fake input or RemoteDesktop portal on KDE), data control for the clipboard,
// AT-SPI for the accessibility route (the same code as on X11).
#include "quillpick/platform/platform.h"

#include <functional>
#include <memory>

#include "common/wayland/clipboard.h"
#include "common/wayland/key_route.h"
#include "common/wayland/key_sender.h"
#include "common/wayland/toplevels.h"
#include "quillpick/platform/linux/atspi_selection.h"
#include "quillpick/platform/linux/backends.h"
#include "quillpick/platform/linux/linux_platform.h"
#include "quillpick/platform/portable_services.h"

namespace quillpick {
namespace {

// Why no key can be sent on this desktop; nothing when keys can be sent.
using KeysUnavailable = std::function<std::optional<std::string>()>;

// Trust means what the programs need from the desktop: a way to send it keys, the keyboard
// device a copy would type on; without one the answer is false.
// The X windows of the desktop (Xwayland's) are asked through X, which names their class, their
// process and their PRIMARY; Xwayland has an active window only while one of them has the focus.
class WaylandAccessibility final : public Accessibility {
 public:
  WaylandAccessibility(Accessibility* xwayland, KeysUnavailable keys_unavailable)
      : xwayland_(xwayland), keys_unavailable_(std::move(keys_unavailable)) {}

  bool is_trusted() override { return !keys_unavailable_(); }

  bool is_trusted_with_prompt() override {
    linux_desktop::enable_accessibility_bus();
    return is_trusted();
  }

  // A desktop that takes no keys from us: its applications still answer accessibility queries.
  std::optional<std::string> accessibility_only_error() override {
    auto missing = keys_unavailable_();
    if (!missing) return std::nullopt;
    return linux_desktop::no_copy_shortcut_error(*missing);
  }

  // Only KWin names the active window's process; elsewhere the application whose frame is
  // ACTIVE is asked, or the process of Xwayland's active window when there is one.
  SelectedTextQuery focused_selected_text() override {
    if (xwayland_) return xwayland_->focused_selected_text();
    std::optional<int> pid;
    if (auto active = common::wayland::activated_toplevel(); active && active->pid > 0) {
      pid = active->pid;
    }
    return linux_desktop::query_focused_selection(pid);
  }

  // An X terminal's PRIMARY, as on an X11 desktop.
  OwnSelectionRead frontmost_own_selection() override {
    if (xwayland_) return xwayland_->frontmost_own_selection();
    return Accessibility::frontmost_own_selection();
  }

 private:
  Accessibility* xwayland_;
  KeysUnavailable keys_unavailable_;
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
    auto device = common::wayland::open_key_device("quillpick");
    if (!device) {
      keys_unavailable_ = device.error();
      return std::make_unique<common::UnavailableKeyboard>(device.error());
    }
    return std::make_unique<common::SenderKeyboard>(
        std::make_unique<common::wayland::VirtualKeySender>(std::move(device).value()), clock_);
  }

  // A compositor that announces virtual keyboards or its fake input to us takes keys through
  // them: that is the answer, without a keyboard of ours on the seat before the copy route holds
  // the session's lock (a new keyboard on the seat disturbs a chord another process is typing).
  // Only the portal tells when asked for a session. The keyboard is made once: whether it could
  // be is the answer for the whole run.
  std::optional<std::string> keys_unavailable() {
    using common::linux_desktop::WaylandKeyRoute;
    if (!keyboard_) {
      const auto route = common::wayland::probe_key_route();
      if (route == WaylandKeyRoute::VirtualKeyboard || route == WaylandKeyRoute::KdeFakeInput) {
        return std::nullopt;
      }
    }
    keyboard();
    return keys_unavailable_;
  }

  std::unique_ptr<Platform> xwayland_;
  common::SystemClock clock_;
  std::optional<std::string> keys_unavailable_;
  WaylandAccessibility accessibility_{xwayland_ ? &xwayland_->accessibility() : nullptr,
                                      [this] { return keys_unavailable(); }};
  WaylandWorkspace workspace_{xwayland_ ? &xwayland_->workspace() : nullptr};
  std::unique_ptr<Keyboard> keyboard_;
};

}  // namespace

std::unique_ptr<Platform> make_wayland_platform(std::unique_ptr<Platform> xwayland) {
  return std::make_unique<WaylandPlatform>(std::move(xwayland));
}

}  // namespace quillpick
