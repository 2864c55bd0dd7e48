#include <string>

#include "inkpress/paste.h"
#include "inkpress/paste_shortcut.h"
#include "inkpress/protocol.h"

namespace inkpress {
namespace {

constexpr std::string_view kHtmlDocumentStart =
    "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>"
    "<body>";
constexpr std::string_view kHtmlDocumentEnd = "</body></html>";

std::string html_document(std::string_view fragment) {
  std::string document;
  document.reserve(kHtmlDocumentStart.size() + fragment.size() + kHtmlDocumentEnd.size());
  document += kHtmlDocumentStart;
  document += fragment;
  document += kHtmlDocumentEnd;
  return document;
}

MaybeError put_on_clipboard(const SharedText& text, const std::optional<std::string>& html,
                            WriteOptions options, Clipboard& clipboard) {
  if (html) {
    if (auto error = clipboard.set_html(html_document(*html), *text, options)) {
      error_report(kClipboardError, "paste_text: clipboard.set_html failed: " + *error);
      return "Clipboard HTML: " + *error;
    }
    return std::nullopt;
  }
  if (auto error = clipboard.set_text(text, options)) {
    error_report(kClipboardError, "paste_text: set_text failed: " + *error);
    return "Clipboard: " + *error;
  }
  return std::nullopt;
}

}  // namespace

MaybeError paste_text(const SharedText& text, const std::optional<std::string>& html,
                      WriteOptions options, Clipboard& clipboard, KeyboardSynthesizer& synthesizer,
                      Clock& clock) {
  // Byte counts only: the pasted text itself never reaches the log.
  log_line("paste_text: setting clipboard to " + std::to_string(text->size()) +
           " chars (html: " + (html ? "true" : "false") + ")");
  if (auto error = put_on_clipboard(text, html, options, clipboard)) return error;
  log_line("paste_text: clipboard set successfully");
  return press_paste_shortcut("paste_text", kTextPasteWaits, synthesizer, clock);
}

}  // namespace inkpress
