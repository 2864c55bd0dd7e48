#include "quillpick/file_path_capture.h"

#include <unordered_set>

#include "quillpick/diagnostics.h"
#include "quillpick/unicode_text.h"

namespace quillpick {
namespace {

std::vector<std::string> fromUrlObjects(Pasteboard& pasteboard) {
  std::vector<std::string> paths;
  const std::optional<std::vector<UrlObject>> objects = pasteboard.read_file_url_objects();
  if (!objects) return paths;
  for (const UrlObject& object : *objects) {
    if (!object.is_url) return {};  // a list with anything but URLs is not used at all
  }
  for (const UrlObject& object : *objects) {
    if (!object.path.empty()) paths.push_back(object.path);
  }
  return paths;
}

std::vector<std::string> fromItems(Pasteboard& pasteboard) {
  std::vector<std::string> paths;
  const std::optional<std::vector<std::optional<std::string>>> items =
      pasteboard.item_file_url_strings();
  if (!items) return paths;
  for (const std::optional<std::string>& url : *items) {
    if (!url || url->empty()) continue;
    const ParsedUrl parsed = pasteboard.parse_url(*url);
    paths.push_back(parsed.parsed && parsed.is_file_url ? parsed.path : *url);
  }
  return paths;
}

std::vector<std::string> fromFileNameList(Pasteboard& pasteboard) {
  const std::optional<PropertyList> list = pasteboard.file_name_list();
  if (!list || !list->is_string_list) return {};
  return list->strings;
}

void appendFound(SystemLog& log, std::string_view label, std::vector<std::string> found,
                 std::vector<std::string>& all) {
  if (found.empty()) return;
  logLine(log, std::string(label) + std::to_string(found.size()));
  all.insert(all.end(), std::make_move_iterator(found.begin()),
             std::make_move_iterator(found.end()));
}

}  // namespace

std::vector<std::string> getFilePathsFromClipboard(SystemLog& log, Pasteboard& pasteboard) {
  std::vector<std::string> all;
  appendFound(log, "File path strategy #1 (readObjects NSURL): ", fromUrlObjects(pasteboard), all);
  appendFound(log, "File path strategy #2 (pasteboardItems .fileURL): ", fromItems(pasteboard),
              all);
  appendFound(log, "File path strategy #3 (NSFilenamesPboardType): ", fromFileNameList(pasteboard),
              all);
  std::vector<std::string> merged = dedupePaths(all);
  if (!merged.empty()) {
    logLine(log,
            "Combined file path extraction: " + std::to_string(merged.size()) + " unique path(s)");
  }
  return merged;
}

std::vector<std::string> dedupePaths(const std::vector<std::string>& paths) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> result;
  for (const std::string& path : paths) {
    const std::string_view trimmed = trimUnicodeWhitespace(path);
    if (trimmed.empty()) continue;
    if (!seen.insert(canonicalKey(trimmed)).second) continue;
    result.emplace_back(trimmed);
  }
  return result;
}

}  // namespace quillpick
