// X11 backend: XTest input, the CLIPBOARD selection, and PRIMARY for terminal emulators.
#include "inkpress/platform/platform.h"
// Before any X11 header: Xlib defines KeyPress as a macro.
#include "inkpress/protocol.h"

#include <atomic>

#include "common/process.h"
#include "common/x11/clipboard.h"
#include "common/x11/key_sender.h"
#include "inkpress/platform/clipboard_handle.h"
#include "inkpress/platform/linux/backends.h"
#include "inkpress/platform/linux/linux_platform.h"

namespace inkpress {
namespace {

using SelectionClipboard = common::x11::Clipboard;
using common::x11::Selection;

// A handle is a view of the process-wide clipboard object, which serves the selection from a
// thread of its own; handles may be opened and used on any thread.
using X11ClipboardHandle = ClipboardHandle<SelectionClipboard>;

class X11Platform final : public linux_desktop::LinuxPlatform {
 public:
  // What inkpress put on the clipboard must stay pasteable after stdin closes and the
  // process ends: the selection dies with its owner on X11 unless someone keeps it.
  // PRIMARY too, when a paste into a terminal emulator put something there.
  void before_exit() override {
    if (!clipboard_used_ && !primary_used_) return;
    common::end_answer_stream();
    // Under the session's lock: the keeper checks that the selection is still ours, then takes
    // it, and a content another of our processes set between the two would be displaced.
    const auto session = lock_session();
    if (clipboard_used_) persist(Selection::Clipboard);
    if (primary_used_) persist(Selection::Primary);
  }

  Result<std::unique_ptr<Clipboard>> open_clipboard() override {
    return open(Selection::Clipboard, clipboard_used_);
  }

  Result<std::unique_ptr<Clipboard>> open_primary_selection() override {
    return open(Selection::Primary, primary_used_);
  }

  Result<std::unique_ptr<KeyboardSynthesizer>> create_synthesizer() override {
    auto sender = common::x11::XTestKeySender::create(synthesizer_connections_);
    if (!sender) return fail(sender.error());
    return std::unique_ptr<KeyboardSynthesizer>(
        new common::SenderKeyboard(std::move(sender).value(), clock_));
  }

  Clock& clock() override { return clock_; }

 private:
  static Result<std::unique_ptr<Clipboard>> open(Selection selection, std::atomic<bool>& used) {
    auto clipboard = SelectionClipboard::instance(selection);
    if (!clipboard) return fail(clipboard.error());
    used = true;
    return std::unique_ptr<Clipboard>(new X11ClipboardHandle(*clipboard.value()));
  }

  static void persist(Selection selection) {
    auto clipboard = SelectionClipboard::instance(selection);
    if (!clipboard) return;
    if (auto error = clipboard.value()->persist_on_exit()) {
      log_line("WARNING: " + std::string(common::x11::selection_name(selection)) +
               " content not kept after exit: " + *error);
    }
  }

  common::SystemClock clock_;
  common::x11::ConnectionShelf synthesizer_connections_;
  std::atomic<bool> clipboard_used_{false};
  std::atomic<bool> primary_used_{false};
};

}  // namespace

std::unique_ptr<Platform> make_x11_platform() {
  return std::make_unique<X11Platform>();
}

}  // namespace inkpress
