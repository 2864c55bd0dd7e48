// Windows backend: SendInput keys from the foreground window's layout, the Windows clipboard.
#include "inkpress/platform/platform.h"

#include "common/windows/clipboard.h"
#include "common/windows/key_sender.h"
#include "common/windows/session_lock.h"
#include "inkpress/platform/clipboard_handle.h"
#include "inkpress/protocol.h"

namespace inkpress {
namespace {

using WindowsClipboard = common::windows::Clipboard;

// A view of the process-wide clipboard object; may be opened and used on any thread.
using WindowsClipboardHandle = ClipboardHandle<WindowsClipboard>;

class WindowsPlatform final : public Platform {
 public:
  Result<std::unique_ptr<Clipboard>> open_clipboard() override {
    auto clipboard = WindowsClipboard::instance();
    if (!clipboard) return fail(clipboard.error());
    return std::unique_ptr<Clipboard>(new WindowsClipboardHandle(*clipboard.value()));
  }

  Result<std::unique_ptr<KeyboardSynthesizer>> create_synthesizer() override {
    return std::unique_ptr<KeyboardSynthesizer>(
        new common::SenderKeyboard(common::windows::SendInputKeySender::create(), clock_));
  }

  Clock& clock() override { return clock_; }

  std::unique_ptr<SessionLock> lock_session() override {
    return common::hold_session_lock<SessionLock>(common::windows::SessionMutex::acquire(), [] {
      log_line("WARNING: another process kept the session's paste lock; pasting without it");
    });
  }

  // Nothing to keep: every form on the clipboard was rendered when it was set, and the system
  // keeps such content after its owner exits.

 private:
  common::SystemClock clock_;
};

}  // namespace

std::unique_ptr<Platform> make_platform() {
  log_line("display backend: Windows (SendInput, the Windows clipboard)");
  return std::make_unique<WindowsPlatform>();
}

}  // namespace inkpress
