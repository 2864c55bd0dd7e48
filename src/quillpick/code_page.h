#pragma once
// Text in one of the code pages RTF documents name (Windows code page numbers), converted to
// UTF-8 by the system: iconv on POSIX systems (code_page.cpp), the Windows code pages on
// Windows (code_page_win32.cpp).

#include <memory>
#include <string>
#include <string_view>

namespace quillpick {

class CodePageConverter {
 public:
  explicit CodePageConverter(int code_page);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;

  // Whether the system converts this code page at all.
  bool ok() const;
  // Converts all of `in`, writing U+FFFD for each byte that starts no valid sequence.
  void convert(std::string_view in, std::string& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillpick
