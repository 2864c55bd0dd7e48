#include "common/windows/clipboard.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/clipboard/png_encoder.h"
#include "common/clipboard/targets.h"
#include "common/utf8.h"
#include "common/windows/clipboard_formats.h"
#include "common/windows/deadline.h"
#include "common/windows/dib.h"
#include "common/windows/html_format.h"
#include "common/windows/text_format.h"

namespace common::windows {
namespace {

using clipboard::Fetched;
using clipboard::History;
using clipboard::Offered;
using clipboard::Outcome;
using clipboard::ReadLimits;
using Clock = std::chrono::steady_clock;

// How long a write waits for another program to close the clipboard.
constexpr std::chrono::milliseconds kOpenWait{1000};
constexpr DWORD kOpenRetryMs = 5;
// The formats that keep a content out of clipboard history and cloud sync (Windows 10 and
// later) and out of monitors that honour the first.
constexpr std::array<std::string_view, 3> kHistoryFormats = {
    "ExcludeClipboardContentFromMonitorProcessing", "CanIncludeInClipboardHistory",
    "CanUploadToCloudClipboard"};
static_assert(kFileDropForm == "CF_HDROP");
static_assert(CF_UNICODETEXT == kCfUnicodeText && CF_DIBV5 == kCfDibV5 && CF_HDROP == kCfHdrop &&
              CF_GDIOBJLAST == kCfGdiObjLast && CF_DSPENHMETAFILE == kCfDspEnhMetafile);

UINT registered_format(std::string_view name) {
  const std::u16string wide = common::utf8::to_utf16(name);
  return RegisterClipboardFormatW(reinterpret_cast<LPCWSTR>(wide.c_str()));
}

// The name `format` is listed under (clipboard_formats.h).
std::string format_name(UINT format) {
  wchar_t name[256];
  const int length =
      format >= kFirstRegisteredFormat ? GetClipboardFormatNameW(format, name, 256) : 0;
  const std::string registered = length > 0 ? common::utf8::from_utf16(std::u16string_view(
                                                  reinterpret_cast<const char16_t*>(name), length))
                                            : std::string();
  return listed_format_name(format, registered);
}

// The format a listed name or a core name stands for; 0 when none.
UINT format_of(std::string_view name) {
  const auto format = format_of_name(name);
  if (!format) return 0;
  return format->number != 0 ? format->number : registered_format(format->registered);
}

std::string last_error_text(std::string_view what) {
  return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

// Opens the clipboard, trying again while another program has it open; `wait` runs between
// tries (the owner thread handles its messages there).
bool open_clipboard(HWND window, Clock::time_point deadline, const std::function<void()>& wait) {
  for (;;) {
    if (OpenClipboard(window)) return true;
    if (Clock::now() >= deadline) return false;
    wait();
  }
}

// One form as it goes onto the clipboard. Shared: a saved content's bytes are not copied.
struct Rendered {
  UINT format;
  clipboard::SharedBytes bytes;
};

Rendered rendered(UINT format, std::string bytes) {
  return {format, std::make_shared<const std::string>(std::move(bytes))};
}

void add_history_formats(std::vector<Rendered>& forms, History history) {
  if (history != History::Exclude) return;
  const auto zero = std::make_shared<const std::string>(4, '\0');  // a DWORD 0: "no"
  for (std::string_view name : kHistoryFormats) {
    const UINT format = registered_format(name);
    // A saved content that carried the format keeps its own.
    const bool saved = std::any_of(forms.begin(), forms.end(),
                                   [&](const Rendered& form) { return form.format == format; });
    if (!saved) forms.push_back({format, zero});
  }
}

std::string text_block(std::string_view utf8) {
  const std::u16string units = to_clipboard_text(utf8);
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

std::string with_nul(std::string bytes) {
  bytes += '\0';
  return bytes;
}

// Bytes of a clipboard block as a form of ours: text as UTF-8, "HTML Format" as its HTML, rich
// text without the NUL that ends it.
Fetched as_core_form(std::string_view name, std::string bytes) {
  Fetched fetched{Outcome::Done, std::string(name), {}, {}, false, 0};
  if (name == clipboard::kUtf8String) {
    fetched.bytes = from_clipboard_text(
        std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
  } else if (name == clipboard::kHtml) {
    auto html = html_format_document(bytes.substr(0, bytes.find('\0')));
    if (!html) return {Outcome::Failed, {}, {}, "the HTML Format header is damaged", false, 0};
    fetched.bytes = std::move(*html);
  } else if (name == clipboard::kRtfReadOrder[0]) {
    fetched.bytes = bytes.substr(0, bytes.find('\0'));
  } else {
    fetched.bytes = std::move(bytes);
  }
  return fetched;
}

}  // namespace

class ClipboardImpl final : public clipboard::Transport {
 public:
  ClipboardImpl() : reader_(*this, {}, snapshot_rules()) {}

  MaybeError start();

  // `text`: the plain text of a text or HTML write, which own_text() gives back; else null.
  MaybeError write(std::vector<Rendered> forms, SharedText text) {
    auto written = std::make_shared<std::promise<MaybeError>>();
    auto result = written->get_future();
    run_on_owner([&, written] { written->set_value(write_now(forms, std::move(text))); });
    return result.get();
  }

  clipboard::Reader& reader() { return reader_; }

  // Our content was replaced (WM_DESTROYCLIPBOARD).
  void forget_own_content() {
    std::lock_guard lock(mutex_);
    own_text_.reset();
  }

  std::optional<std::uint64_t> ownership() override { return GetClipboardSequenceNumber(); }

  // Reads run under with_deadline: a clipboard owner that renders late (or never) holds up only
  // its thread, which closes the clipboard once it is done.
  Offered offered(const ReadLimits& limits) override {
    auto listed = with_deadline<Offered>(
        [limits] {
          Offered offered{Outcome::Done, {}, {}};
          if (!open_clipboard(nullptr, Clock::now() + limits.stall_timeout,
                              [] { Sleep(kOpenRetryMs); })) {
            return Offered{Outcome::Stalled, {}, {}};
          }
          for (UINT format = EnumClipboardFormats(0); format != 0;
               format = EnumClipboardFormats(format)) {
            std::string name = format_name(format);
            const auto alias = core_format_name(name);
            offered.types.push_back(std::move(name));
            if (alias) offered.types.emplace_back(*alias);
          }
          CloseClipboard();
          return offered;
        },
        limits.stall_timeout + std::chrono::milliseconds(500));
    if (!listed) return Offered{Outcome::Stalled, {}, {}};
    return std::move(*listed);
  }

  Fetched fetch(std::string_view type, const ReadLimits& limits) override {
    const UINT format = format_of(type);
    if (format == 0) return {Outcome::Absent, {}, {}, "no such clipboard format", false, 0};
    if (is_handle_format(format)) {
      return {Outcome::Failed, {}, {}, "a handle to a system object, not bytes", false, 0};
    }
    if (type == clipboard::kUtf8String) {
      if (auto text = own_text()) return {Outcome::Done, std::string(type), *text, {}, false, 0};
    }
    auto fetched = with_deadline<Fetched>(
        [format, limits, name = std::string(type)] { return fetch_now(format, name, limits); },
        limits.stall_timeout);
    if (!fetched) return {Outcome::Stalled, {}, {}, {}, false, 0};
    return std::move(*fetched);
  }

 private:
  // The text our last write put there, as it was given (the clipboard holds it with CR LF line
  // ends), while the clipboard holds exactly that write: so the restore finds the pasted text
  // unchanged while it is.
  std::optional<std::string> own_text() {
    std::lock_guard lock(mutex_);
    if (!own_text_ || own_sequence_ != GetClipboardSequenceNumber()) return std::nullopt;
    return *own_text_;
  }

  static Fetched fetch_now(UINT format, const std::string& name, const ReadLimits& limits) {
    if (!open_clipboard(nullptr, Clock::now() + limits.stall_timeout,
                        [] { Sleep(kOpenRetryMs); })) {
      return {Outcome::Stalled, {}, {}, {}, false, 0};
    }
    Fetched fetched{Outcome::Absent, {}, {}, "not offered", false, 0};
    if (IsClipboardFormatAvailable(format)) {
      HANDLE handle = GetClipboardData(format);
      const SIZE_T size = handle != nullptr ? GlobalSize(handle) : 0;
      const void* data = size > 0 ? GlobalLock(handle) : nullptr;
      if (handle == nullptr) {
        fetched = {Outcome::Absent, {}, {}, "the owner gave no data", false, 0};
      } else if (size > limits.max_bytes) {
        fetched = {Outcome::TooLarge, {}, {}, {}, true, static_cast<std::size_t>(size)};
      } else if (data == nullptr && size > 0) {
        fetched = {Outcome::Failed, {}, {}, last_error_text("the data cannot be read"), false, 0};
      } else {
        fetched = as_core_form(name, std::string(static_cast<const char*>(data), size));
      }
      if (data != nullptr) GlobalUnlock(handle);
    }
    CloseClipboard();
    return fetched;
  }

  MaybeError write_now(const std::vector<Rendered>& forms, SharedText text) {
    if (!open_clipboard(window_, Clock::now() + kOpenWait, [this] { wait_handling_messages(); })) {
      return std::string("cannot open the clipboard: another program keeps it open");
    }
    MaybeError error;
    if (!EmptyClipboard()) error = last_error_text("cannot empty the clipboard");
    for (const Rendered& form : forms) {
      if (error) break;
      const std::string& bytes = *form.bytes;
      // A block holds one byte at least; an empty form's is zero.
      HGLOBAL block = bytes.empty() ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1)
                                    : GlobalAlloc(GMEM_MOVEABLE, bytes.size());
      void* data = block != nullptr ? GlobalLock(block) : nullptr;
      if (data == nullptr) {
        if (block != nullptr) GlobalFree(block);
        error = "out of memory for the clipboard data";
        break;
      }
      std::memcpy(data, bytes.data(), bytes.size());
      GlobalUnlock(block);
      if (SetClipboardData(form.format, block) == nullptr) {
        error = last_error_text("cannot put the data on the clipboard");
        GlobalFree(block);
      }
    }
    CloseClipboard();
    std::lock_guard lock(mutex_);
    own_text_ = error ? nullptr : std::move(text);
    own_sequence_ = GetClipboardSequenceNumber();
    return error;
  }

  void run_on_owner(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    SetEvent(wake_);
  }

  // A pause of the owner thread that still handles every message sent to its window.
  void wait_handling_messages() {
    MsgWaitForMultipleObjectsEx(0, nullptr, kOpenRetryMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    handle_messages();
  }

  static void handle_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  void run_tasks() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  void owner_loop() {
    for (;;) {
      const DWORD woken =
          MsgWaitForMultipleObjectsEx(1, &wake_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      if (woken == WAIT_OBJECT_0) run_tasks();
      handle_messages();
    }
  }

  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
    if (message == WM_DESTROYCLIPBOARD) {
      if (auto* self = reinterpret_cast<ClipboardImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        self->forget_own_content();
      }
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  friend class Clipboard;
  clipboard::Reader reader_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  HANDLE wake_ = nullptr;
  HWND window_ = nullptr;
  SharedText own_text_;
  DWORD own_sequence_ = 0;
};

MaybeError ClipboardImpl::start() {
  wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (wake_ == nullptr) return last_error_text("cannot create the clipboard owner's event");
  std::promise<MaybeError> started;
  auto result = started.get_future();
  std::thread([this, started = std::move(started)]() mutable {
    const wchar_t* class_name = L"ClipboardOwnerOfInkpressQuillpick";
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name;
    RegisterClassExW(&window_class);  // already registered is fine
    window_ = CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              window_class.hInstance, nullptr);
    if (window_ == nullptr) {
      started.set_value(last_error_text("cannot create the clipboard owner window"));
      return;
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    started.set_value(std::nullopt);
    owner_loop();
  }).detach();
  // A failed start is tried again at the next use: nothing of this one may stay behind.
  if (auto error = result.get()) {
    CloseHandle(wake_);
    wake_ = nullptr;
    return error;
  }
  return std::nullopt;
}

Result<Clipboard*> Clipboard::instance() {
  static std::mutex mutex;
  static Clipboard* clipboard = nullptr;
  std::lock_guard lock(mutex);
  if (clipboard == nullptr) {
    auto impl = std::make_unique<ClipboardImpl>();
    if (auto error = impl->start()) return fail(*error);
    clipboard = new Clipboard(std::move(impl));  // lives until the process ends
  }
  return clipboard;
}

Clipboard::Clipboard(std::unique_ptr<ClipboardImpl> impl) : impl_(std::move(impl)) {}
Clipboard::~Clipboard() = default;

MaybeError Clipboard::set_text(std::string text, History history) {
  return set_text(std::make_shared<const std::string>(std::move(text)), history);
}

MaybeError Clipboard::set_text(SharedText text, History history) {
  std::vector<Rendered> forms{rendered(CF_UNICODETEXT, text_block(*text))};
  add_history_formats(forms, history);
  return impl_->write(std::move(forms), std::move(text));
}

MaybeError Clipboard::set_html(std::string html_document, std::string plain_alternative,
                               History history) {
  auto plain = std::make_shared<const std::string>(std::move(plain_alternative));
  std::vector<Rendered> forms{
      rendered(registered_format(kHtmlFormatName), with_nul(make_html_format(html_document))),
      rendered(CF_UNICODETEXT, text_block(*plain))};
  add_history_formats(forms, history);
  return impl_->write(std::move(forms), std::move(plain));
}

MaybeError Clipboard::set_image(const RgbaImage& image, History history) {
  auto png = clipboard::encode_png(image);
  if (!png) return png.error();
  std::vector<Rendered> forms{rendered(registered_format(kPngFormatName), std::move(*png)),
                              rendered(CF_DIBV5, make_dibv5(image))};
  add_history_formats(forms, history);
  return impl_->write(std::move(forms), nullptr);
}

MaybeError Clipboard::set_snapshot(const clipboard::Snapshot& snapshot, History history) {
  if (snapshot.text_only()) return set_text(snapshot.text, history);
  std::vector<Rendered> forms;
  for (const clipboard::SavedForm& form : snapshot.forms) {
    const UINT format = format_of(form.name);
    if (format == 0 || is_handle_format(format)) continue;
    if (form.bytes) {
      forms.push_back({format, form.bytes});
    } else if (format == CF_UNICODETEXT && snapshot.text) {
      forms.push_back(rendered(CF_UNICODETEXT, text_block(*snapshot.text)));
    }
  }
  add_history_formats(forms, history);
  return impl_->write(std::move(forms), nullptr);
}

MaybeError Clipboard::clear() {
  return impl_->write({}, nullptr);
}

clipboard::Reader& Clipboard::reader() {
  return impl_->reader();
}

}  // namespace common::windows
