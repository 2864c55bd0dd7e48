// Wayland backend of quillpick: a keyboard device of ours for the copy keystroke (a virtual
// keyboard, or KWin's fake input or RemoteDesktop portal on KDE) and data control for the
// clipboard where the compositor offers them, mutter's remote-desktop sessions for both on GNOME;
// AT-SPI for the accessibility route (the same code as on X11).
#include "quillpick/platform/platform.h"

#include <functional>
#include <memory>

#include "common/gnome/desktop.h"
#include "common/wayland/desktop.h"
#include "common/wayland/key_sender.h"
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
template <class Desktop>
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
    return linux_desktop::query_focused_selection(Desktop::frontmost_process());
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

template <class Desktop>
class WaylandWorkspace final : public linux_desktop::LinuxWorkspace {
 public:
  explicit WaylandWorkspace(Workspace* xwayland) : xwayland_(xwayland) {}

  // The WM_CLASS of Xwayland's active window, else the desktop's frontmost application: not
  // every compositor names the toplevels of X windows by their class.
  std::optional<std::string> frontmost_application_id() override {
    if (xwayland_) {
      if (auto x_class = xwayland_->frontmost_application_id()) return x_class;
    }
    return Desktop::frontmost_application();
  }

 private:
  Workspace* xwayland_;
};

template <class Desktop>
class WaylandPlatform final : public linux_desktop::ClipboardPlatform<typename Desktop::Clipboard> {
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
    auto device = Desktop::make_key_device("quillpick");
    if (!device) {
      keys_unavailable_ = device.error();
      return std::make_unique<common::UnavailableKeyboard>(device.error());
    }
    return std::make_unique<common::SenderKeyboard>(
        std::make_unique<common::wayland::VirtualKeySender>(std::move(device).value(),
                                                            &Desktop::frontmost_application),
        clock_);
  }

  // Where the desktop tells whether keys can be sent without a keyboard of ours on the seat,
  // that is the answer: a new keyboard on the seat before the copy route holds the session's
  // lock disturbs a chord another process is typing. Elsewhere (the portal) the keyboard is made
  // once, and whether it could be is the answer for the whole run.
  std::optional<std::string> keys_unavailable() {
    if (!keyboard_) {
      if (auto answer = Desktop::keys_unavailable_without_device()) return *answer;
    }
    keyboard();
    return keys_unavailable_;
  }

  std::unique_ptr<Platform> xwayland_;
  common::SystemClock clock_;
  std::optional<std::string> keys_unavailable_;
  WaylandAccessibility<Desktop> accessibility_{xwayland_ ? &xwayland_->accessibility() : nullptr,
                                               [this] { return keys_unavailable(); }};
  WaylandWorkspace<Desktop> workspace_{xwayland_ ? &xwayland_->workspace() : nullptr};
  std::unique_ptr<Keyboard> keyboard_;
};

}  // namespace

std::unique_ptr<Platform> make_wayland_platform(std::unique_ptr<Platform> xwayland,
                                                common::linux_desktop::WaylandRoute route) {
  if (route == common::linux_desktop::WaylandRoute::GnomeRemoteDesktop) {
    return std::make_unique<WaylandPlatform<common::gnome::RemoteDesktop>>(std::move(xwayland));
  }
  return std::make_unique<WaylandPlatform<common::wayland::ProtocolsDesktop>>(std::move(xwayland));
}

}  // namespace quillpick
