// X11 backend: XTest input and the CLIPBOARD selection.
#include "inkpress/platform/platform.h"
// Before any X11 header: Xlib defines KeyPress as a macro.
#include "inkpress/protocol.h"

#include <atomic>

#include "common/process.h"
#include "common/x11/clipboard.h"
#include "inkpress/platform/system_clock.h"
#include "inkpress/platform/x11/synthesizer.h"

namespace inkpress {
namespace {

using SelectionClipboard = common::x11::Clipboard;

// A handle is a view of the process-wide clipboard object, which serves the selection from a
// thread of its own; handles may be opened and used on any thread.
class X11ClipboardHandle final : public Clipboard {
 public:
  explicit X11ClipboardHandle(SelectionClipboard& clipboard) : clipboard_(clipboard) {}

  Result<std::string> get_text() override {
    auto text = clipboard_.read_text();
    if (!text) return fail(text.error());
    return std::move(text).value();
  }
  MaybeError set_text(std::string_view text) override {
    return clipboard_.set_text(std::string(text));
  }
  MaybeError set_html(std::string_view html_document, std::string_view alt_text) override {
    return clipboard_.set_html(std::string(html_document), std::string(alt_text));
  }
  MaybeError set_image(const RgbaImage& image) override { return clipboard_.set_image(image); }

 private:
  SelectionClipboard& clipboard_;
};

class X11Platform final : public Platform {
 public:
  // What inkpress put on the clipboard must stay pasteable after stdin closes and the
  // process ends: the selection dies with its owner on X11 unless someone keeps it.
  void before_exit() override {
    if (!clipboard_used_) return;
    auto clipboard = SelectionClipboard::instance();
    if (!clipboard) return;
    common::end_answer_stream();
    if (auto error = clipboard.value()->persist_on_exit()) {
      log_line("WARNING: clipboard content not kept after exit: " + *error);
    }
  }

  Result<std::unique_ptr<Clipboard>> open_clipboard() override {
    auto clipboard = SelectionClipboard::instance();
    if (!clipboard) return fail(clipboard.error());
    clipboard_used_ = true;
    return std::unique_ptr<Clipboard>(new X11ClipboardHandle(*clipboard.value()));
  }

  Result<std::unique_ptr<KeyboardSynthesizer>> create_synthesizer() override {
    return x11::XTestSynthesizer::create(clock_);
  }

  Clock& clock() override { return clock_; }

 private:
  SystemClock clock_;
  std::atomic<bool> clipboard_used_{false};
};

}  // namespace

std::unique_ptr<Platform> make_platform() {
  return std::make_unique<X11Platform>();
}

}  // namespace inkpress
