// Windows backend: SendInput keys from the foreground window's layout, the Windows clipboard.
#include "inkpress/platform/platform.h"

#include "common/windows/clipboard.h"
#include "common/windows/key_sender.h"
#include "common/windows/session_lock.h"
#include "inkpress/protocol.h"

namespace inkpress {
namespace {

using WindowsClipboard = common::windows::Clipboard;

common::clipboard::History history(WriteOptions options) {
  return options.exclude_from_history ? common::clipboard::History::Exclude
                                      : common::clipboard::History::Record;
}

// A view of the process-wide clipboard object; may be opened and used on any thread.
class ClipboardHandle final : public Clipboard {
 public:
  explicit ClipboardHandle(WindowsClipboard& clipboard) : clipboard_(clipboard) {
    clipboard_.reader().set_log([](std::string_view line) { log_line(line); });
  }

  Result<std::string> get_text() override { return clipboard_.reader().read_text(); }
  Result<Snapshot> get_snapshot() override { return clipboard_.reader().read_snapshot(); }
  MaybeError set_snapshot(const Snapshot& snapshot, WriteOptions options) override {
    return clipboard_.set_snapshot(snapshot, history(options));
  }
  MaybeError set_text(SharedText text, WriteOptions options) override {
    return clipboard_.set_text(std::move(text), history(options));
  }
  MaybeError set_html(std::string_view html_document, std::string_view alt_text,
                      WriteOptions options) override {
    return clipboard_.set_html(std::string(html_document), std::string(alt_text), history(options));
  }
  MaybeError set_image(const RgbaImage& image, WriteOptions options) override {
    return clipboard_.set_image(image, history(options));
  }

 private:
  WindowsClipboard& clipboard_;
};

class WindowsPlatform final : public Platform {
 public:
  Result<std::unique_ptr<Clipboard>> open_clipboard() override {
    auto clipboard = WindowsClipboard::instance();
    if (!clipboard) return fail(clipboard.error());
    return std::unique_ptr<Clipboard>(new ClipboardHandle(*clipboard.value()));
  }

  Result<std::unique_ptr<KeyboardSynthesizer>> create_synthesizer() override {
    return std::unique_ptr<KeyboardSynthesizer>(
        new common::SenderKeyboard(common::windows::SendInputKeySender::create(), clock_));
  }

  Clock& clock() override { return clock_; }

  std::unique_ptr<SessionLock> lock_session() override {
    return common::windows::hold_windows_session<SessionLock>([] {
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
