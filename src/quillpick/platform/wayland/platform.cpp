// Wayland backend of quillpick: the copy keystroke through a virtual keyboard and the clipboard
// through data control where the compositor offers them (wlroots desktops), through mutter's
// remote-desktop sessions on GNOME; AT-SPI for the accessibility route (the same code as on X11).
#include "quillpick/platform/platform.h"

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

// Trust means what the programs need from the desktop: one that takes synthesized keys from
// applications. A desktop without a route for them (KDE today) answers false.
// The X windows of the desktop (Xwayland's) are asked through X, which names their class, their
// process and their PRIMARY; Xwayland has an active window only while one of them has the focus.
template <class Desktop>
class WaylandAccessibility final : public Accessibility {
 public:
  explicit WaylandAccessibility(Accessibility* xwayland) : xwayland_(xwayland) {}

  bool is_trusted() override { return !Desktop::keys_unavailable(); }

  bool is_trusted_with_prompt() override {
    linux_desktop::enable_accessibility_bus();
    return is_trusted();
  }

  // Without keys, applications still answer accessibility queries.
  std::optional<std::string> accessibility_only_error() override {
    auto missing = Desktop::keys_unavailable();
    if (!missing) return std::nullopt;
    return linux_desktop::no_copy_shortcut_error(*missing);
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
    auto device = Desktop::make_key_device();
    if (!device) return std::make_unique<common::UnavailableKeyboard>(device.error());
    return std::make_unique<common::SenderKeyboard>(
        std::make_unique<common::wayland::VirtualKeySender>(std::move(device).value(),
                                                            &Desktop::frontmost_application),
        clock_);
  }

  std::unique_ptr<Platform> xwayland_;
  common::SystemClock clock_;
  WaylandAccessibility<Desktop> accessibility_{xwayland_ ? &xwayland_->accessibility() : nullptr};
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
