// Any bytes handed to the RTF reader: no crash, no hang, valid UTF-8 out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "quillpick/rtf_to_html.h"

namespace {

bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Most inputs should get past the signature check, so the reader itself is exercised.
  std::string input = "{\\rtf1 ";
  input.append(reinterpret_cast<const char*>(data), size);
  for (const std::string_view rtf :
       {std::string_view(input), std::string_view(reinterpret_cast<const char*>(data), size)}) {
    const auto html = quillpick::convertRtfToHtml(rtf);
    if (html && !isValidUtf8(*html)) std::abort();
  }
  return 0;
}
