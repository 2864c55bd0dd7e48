// X11 backend of quillpick: XTest input, the CLIPBOARD selection, AT-SPI accessibility.
#include "quillpick/platform/platform.h"

#include <X11/Xatom.h>

#include <memory>

#include "common/x11/clipboard.h"
#include "common/x11/key_sender.h"
#include "common/x11/window.h"
#include "quillpick/platform/linux/atspi_selection.h"
#include "quillpick/platform/linux/backends.h"
#include "quillpick/platform/linux/linux_platform.h"
#include "quillpick/platform/portable_services.h"
#include "quillpick/platform/x11/connection.h"

namespace quillpick {
namespace {

using x11::LazyDisplay;

bool primary_owned_by_client_of(Display* display, Window window) {
  const Window owner = XGetSelectionOwner(display, XA_PRIMARY);
  return owner != None && common::x11::same_client(display, owner, window);
}

// Trust means what the programs need from the desktop: a display that takes synthesized input.
class X11Accessibility final : public Accessibility {
 public:
  explicit X11Accessibility(LazyDisplay& display) : display_(display) {}

  bool is_trusted() override { return display_.has_xtest(); }

  // Turning the accessibility bus on is the closest thing to granting: applications started
  // afterwards answer the accessibility route.
  bool is_trusted_with_prompt() override {
    linux_desktop::enable_accessibility_bus();
    return is_trusted();
  }

  SelectedTextQuery focused_selected_text() override {
    std::optional<int> pid;
    if (Display* display = display_.get()) {
      if (auto window = common::x11::active_window(display)) {
        if (auto window_pid = common::x11::window_pid(display, *window)) pid = *window_pid;
      }
    }
    return linux_desktop::query_focused_selection(pid);
  }

  // PRIMARY, but only when a window of the frontmost window's own client owns it: a PRIMARY
  // owned by any other program may be long stale, and is never taken for the selection.
  OwnSelectionRead frontmost_own_selection() override {
    Display* display = display_.get();
    if (display == nullptr) return {std::nullopt, "no display"};
    auto window = common::x11::active_window(display);
    if (!window) return {std::nullopt, "no active window"};
    if (!primary_owned_by_client_of(display, *window)) {
      return {std::nullopt, "PRIMARY is not owned by the frontmost window's client"};
    }
    auto primary = common::x11::Clipboard::instance(common::x11::Selection::Primary);
    if (!primary) return {std::nullopt, "PRIMARY unavailable: " + primary.error()};
    auto text = primary.value()->reader().read_text();
    if (!text) return {std::nullopt, "PRIMARY not read: " + text.error()};
    // The owner may have changed while the text was on its way.
    if (!primary_owned_by_client_of(display, *window)) {
      return {std::nullopt, "PRIMARY changed owner while it was read"};
    }
    return {std::move(text).value(), "PRIMARY, owned by the frontmost window's client"};
  }

 private:
  LazyDisplay& display_;
};

class X11Workspace final : public linux_desktop::LinuxWorkspace {
 public:
  explicit X11Workspace(LazyDisplay& display) : display_(display) {}

  // The WM_CLASS class name of the active window (its instance name when the class is empty).
  std::optional<std::string> frontmost_application_id() override {
    Display* display = display_.get();
    if (display == nullptr) return std::nullopt;
    auto window = common::x11::active_window(display);
    if (!window) return std::nullopt;
    auto window_class = common::x11::window_class(display, *window);
    if (!window_class) return std::nullopt;
    if (!window_class->class_name.empty()) return window_class->class_name;
    if (!window_class->instance.empty()) return window_class->instance;
    return std::nullopt;
  }

 private:
  LazyDisplay& display_;
};

class X11Platform final : public linux_desktop::ClipboardPlatform<common::x11::Clipboard> {
 public:
  Accessibility& accessibility() override { return accessibility_; }
  Workspace& workspace() override { return workspace_; }
  // Made on first use: commands that type nothing open no keyboard.
  Keyboard& keyboard() override {
    if (!keyboard_) keyboard_ = make_keyboard();
    return *keyboard_;
  }
  Clock& clock() override { return clock_; }

 protected:
  // A modifier seen held is no longer taken as the user's.
  void session_lock_timed_out() override {
    press_held_modifiers_ = true;
    if (sender_keyboard_ != nullptr) sender_keyboard_->press_held_modifiers_too();
  }

 private:
  std::unique_ptr<Keyboard> make_keyboard() {
    Display* display = display_.get();
    if (display == nullptr) return std::make_unique<common::UnavailableKeyboard>(display_.error());
    auto sender = common::x11::XTestKeySender::create(display);
    if (!sender) return std::make_unique<common::UnavailableKeyboard>(sender.error());
    auto keyboard = std::make_unique<common::SenderKeyboard>(std::move(sender).value(), clock_);
    if (press_held_modifiers_) keyboard->press_held_modifiers_too();
    sender_keyboard_ = keyboard.get();
    return keyboard;
  }

  LazyDisplay display_;
  common::SystemClock clock_;
  X11Accessibility accessibility_{display_};
  X11Workspace workspace_{display_};
  // Released before the display it types on closes.
  std::unique_ptr<Keyboard> keyboard_;
  common::SenderKeyboard* sender_keyboard_ = nullptr;
  bool press_held_modifiers_ = false;
};

}  // namespace

std::unique_ptr<Platform> make_x11_platform() {
  return std::make_unique<X11Platform>();
}

}  // namespace quillpick
