#include <windows.h>

#include <string>

#include "common/utf8.h"
#include "quillpick/code_page.h"

namespace quillpick {

struct CodePageConverter::State {
  UINT code_page;
};

CodePageConverter::CodePageConverter(int code_page)
    : state_(new State{static_cast<UINT>(code_page)}) {}

CodePageConverter::~CodePageConverter() = default;

bool CodePageConverter::ok() const {
  return IsValidCodePage(state_->code_page) != 0;
}

// The system writes its replacement character for bytes that start no valid sequence.
void CodePageConverter::convert(std::string_view in, std::string& out) {
  if (in.empty()) return;
  const int length = static_cast<int>(in.size());
  const int units = MultiByteToWideChar(state_->code_page, 0, in.data(), length, nullptr, 0);
  if (units <= 0) return;
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  MultiByteToWideChar(state_->code_page, 0, in.data(), length,
                      reinterpret_cast<LPWSTR>(wide.data()), units);
  out += common::utf8::from_utf16(wide);
}

}  // namespace quillpick
