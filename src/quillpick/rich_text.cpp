#include "quillpick/rich_text.h"

#include <vector>

#include "quillpick/pasteboard_services.h"
#include "quillpick/unicode_text.h"

namespace quillpick {
namespace {

std::optional<std::string> convertedRtf(Platform& platform,
                                        const std::shared_ptr<Pasteboard>& pasteboard) {
  SystemLog& log = platform.system_log();
  logLine(log, "Checking for RTF on clipboard...");
  std::optional<std::vector<std::uint8_t>> rtf =
      readClipboardWithTimeout<std::vector<std::uint8_t>>(
          platform, [pasteboard] { return pasteboard->data_for_type(PasteboardType::Rtf); });
  if (!rtf) return std::nullopt;
  logLine(log, "Found RTF data: " + std::to_string(rtf->size()) + " bytes, converting to HTML...");
  std::optional<std::string> html = platform.rich_text().rtf_to_html(*rtf);
  if (!html) return std::nullopt;
  logLine(log, "Converted RTF to HTML: " + std::to_string(graphemeCount(*html)) + " chars");
  return html;
}

}  // namespace

std::optional<std::string> getHtmlFromClipboard(Platform& platform) {
  SystemLog& log = platform.system_log();
  const std::shared_ptr<Pasteboard> pasteboard = platform.general_pasteboard();
  if (std::optional<std::vector<std::string>> types = pasteboard->types()) {
    logLine(log, "Available clipboard types: " + formatTypeList(*types));
  }
  logLine(log, "Checking for direct HTML on clipboard...");
  std::optional<std::string> html = readClipboardWithTimeout<std::string>(
      platform, [pasteboard] { return pasteboard->string_for_type(PasteboardType::Html); });
  if (html) {
    logLine(log, "Found HTML content: " + std::to_string(graphemeCount(*html)) + " chars");
    return html;
  }
  html = convertedRtf(platform, pasteboard);
  if (!html) logLine(log, "No HTML or RTF content found on clipboard");
  return html;
}

}  // namespace quillpick
