#include "quillpick/platform/windows/edit_selection.h"

#include <algorithm>
#include <cctype>

namespace quillpick::windows {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool counts_paragraph_end_once(std::string_view window_class) {
  const std::string name = lowered(window_class);
  if (!name.starts_with("richedit") || name.size() < 9) return false;
  const char version = name[8];
  return version >= '2' && version <= '9';
}

bool is_edit_control_class(std::string_view window_class) {
  const std::string name = lowered(window_class);
  return name == "edit" || name.starts_with("richedit") || name == "tmemo" || name == "tedit";
}

std::optional<std::u16string> selected_text(std::u16string_view text, std::uint32_t start,
                                            std::uint32_t end, bool paragraph_end_once) {
  if (start > end) std::swap(start, end);
  if (!paragraph_end_once) {
    if (start > text.size()) return std::nullopt;
    return std::u16string(text.substr(start, end - start));
  }
  // Walk the text counting each CR LF as one position, and give the selection back with the
  // CR LF it shows.
  std::u16string out;
  std::uint32_t position = 0;
  for (std::size_t i = 0; i < text.size() && position < end; ++i, ++position) {
    const bool line_end = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
    if (position >= start) {
      out += text[i];
      if (line_end) out += u'\n';
    }
    if (line_end) ++i;
  }
  if (position < start) return std::nullopt;
  return out;
}

}  // namespace quillpick::windows
