// Wayland backend: a keyboard device of ours for input (a virtual keyboard, or KWin's fake input
// or RemoteDesktop portal on KDE) and data control for the clipboard where the compositor offers
// them; mutter's remote-desktop sessions for both on GNOME.
#include "inkpress/platform/platform.h"
// Before the clipboard headers, which reach Xlib (it defines KeyPress as a macro).
#include "inkpress/protocol.h"

#include <atomic>
#include <memory>
#include <optional>

#include "common/gnome/desktop.h"
#include "common/process.h"
#include "common/wayland/desktop.h"
#include "common/wayland/key_sender.h"
#include "inkpress/platform/clipboard_handle.h"
#include "inkpress/platform/linux/backends.h"
#include "inkpress/platform/linux/linux_platform.h"

namespace inkpress {
namespace {

// `Desktop` says how keys and the clipboard reach this desktop (common/wayland/desktop.h).
template <class Desktop>
class WaylandPlatform final : public linux_desktop::LinuxPlatform {
  using WaylandSelection = typename Desktop::Clipboard;
  // A handle is a view of the process-wide clipboard object; handles may be used on any thread.
  using WaylandClipboardHandle = ClipboardHandle<WaylandSelection>;

 public:
  explicit WaylandPlatform(std::unique_ptr<Platform> xwayland) : xwayland_(std::move(xwayland)) {}

  // A Wayland selection dies with its owner: what inkpress put on the clipboard goes to the
  // keeper so that it stays pasteable after stdin closes and the process ends.
  void before_exit() override {
    if (xwayland_) xwayland_->before_exit();
    if (!clipboard_used_) return;
    auto clipboard = WaylandSelection::instance();
    if (!clipboard) return;
    common::end_answer_stream();
    // Under the session's lock: the keeper checks that the clipboard is still ours, then takes
    // it, and a content another of our processes set between the two would be displaced.
    const auto session = lock_session();
    if (auto error = clipboard.value()->persist_on_exit()) {
      log_line("WARNING: clipboard content not kept after exit: " + *error);
    }
  }

  Result<std::unique_ptr<Clipboard>> open_clipboard() override {
    auto clipboard = WaylandSelection::instance();
    if (!clipboard) return fail(clipboard.error());
    clipboard_used_ = true;
    return std::unique_ptr<Clipboard>(new WaylandClipboardHandle(*clipboard.value()));
  }

  // PRIMARY of Xwayland, which X terminals paste with their family's chord.
  Result<std::unique_ptr<Clipboard>> open_primary_selection() override {
    if (!xwayland_) return fail("this Wayland desktop runs no Xwayland (DISPLAY is not set)");
    return xwayland_->open_primary_selection();
  }

  // One keyboard device serves every request; a new one is made only when the desktop went
  // away or refused the last. Synthesizers are made on the request thread only.
  Result<std::unique_ptr<KeyboardSynthesizer>> create_synthesizer() override {
    if (auto x_terminal = xwayland_terminal_synthesizer()) return std::move(*x_terminal);
    if (!keyboard_ || !keyboard_->alive()) {
      keyboard_.reset();
      auto created = Desktop::make_key_device("inkpress");
      if (!created) return fail(created.error());
      keyboard_ = std::move(*created);
    }
    return std::unique_ptr<KeyboardSynthesizer>(
        new common::SenderKeyboard(std::make_unique<common::wayland::VirtualKeySender>(
                                       keyboard_, &Desktop::frontmost_application),
                                   clock_));
  }

  Clock& clock() override { return clock_; }

 private:
  // An X terminal in front (Xwayland's active window, told by its WM_CLASS) pastes only with
  // its family's chord, which reads PRIMARY: X input sends it there as on an X11 desktop, since
  // a Wayland keyboard would send Control+V, which such terminals take for "insert the next
  // key literally". The X synthesizer is asked because its paste chord follows the same table.
  std::optional<std::unique_ptr<KeyboardSynthesizer>> xwayland_terminal_synthesizer() {
    if (!xwayland_) return std::nullopt;
    auto synthesizer = xwayland_->create_synthesizer();
    if (!synthesizer || !(*synthesizer)->paste_shortcut_reads_primary()) return std::nullopt;
    return std::move(synthesizer).value();
  }

  std::unique_ptr<Platform> xwayland_;
  common::SystemClock clock_;
  std::atomic<bool> clipboard_used_{false};
  std::shared_ptr<common::wayland::KeyDevice> keyboard_;
};

}  // namespace

std::unique_ptr<Platform> make_wayland_platform(std::unique_ptr<Platform> xwayland,
                                                common::linux_desktop::WaylandRoute route) {
  if (route == common::linux_desktop::WaylandRoute::GnomeRemoteDesktop) {
    return std::make_unique<WaylandPlatform<common::gnome::RemoteDesktop>>(std::move(xwayland));
  }
  return std::make_unique<WaylandPlatform<common::wayland::ProtocolsDesktop>>(std::move(xwayland));
}

}  // namespace inkpress
