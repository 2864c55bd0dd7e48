#include "common/windows/text_format.h"

#include "common/utf8.h"

namespace common::windows {
std::u16string to_clipboard_text(std::string_view utf8) {
  std::u16string text = utf8::to_utf16(utf8);
  std::u16string out;
  out.reserve(text.size() + text.size() / 32 + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
    out += text[i];
  }
  out += u'\0';
  return out;
}

std::string from_clipboard_text(std::u16string_view block) {
  return utf8::from_utf16(block.substr(0, block.find(u'\0')));
}

}  // namespace common::windows
