#include "quillpick/code_page.h"

#include <iconv.h>

#include <cerrno>

#include "common/utf8.h"

namespace quillpick {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::string iconvName(int code_page) {
  switch (code_page) {
    case 10000:
      return "MACINTOSH";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 65001:
      return "UTF-8";
    case 1361:
      return "JOHAB";
    default:
      break;
  }
  if (code_page >= 28591 && code_page <= 28605) {
    return "ISO-8859-" + std::to_string(code_page - 28590);
  }
  return "CP" + std::to_string(code_page);
}

}  // namespace

struct CodePageConverter::State {
  iconv_t handle;
};

CodePageConverter::CodePageConverter(int code_page)
    : state_(new State{iconv_open("UTF-8", iconvName(code_page).c_str())}) {}

CodePageConverter::~CodePageConverter() {
  if (ok()) iconv_close(state_->handle);
}

bool CodePageConverter::ok() const {
  return state_->handle != reinterpret_cast<iconv_t>(-1);
}

void CodePageConverter::convert(std::string_view in, std::string& out) {
  iconv_t handle = state_->handle;
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char buffer[4096];
  while (src_left > 0) {
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const std::size_t rc = iconv(handle, &src, &src_left, &dst, &dst_left);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    common::utf8::append(out, kReplacement);  // EILSEQ or a sequence cut off at the end
    ++src;
    --src_left;
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buffer;
  std::size_t dst_left = sizeof buffer;
  iconv(handle, nullptr, nullptr, &dst, &dst_left);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
}

}  // namespace quillpick
