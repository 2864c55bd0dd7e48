// The whole decoding path of an image paste: base64 text to bytes to RGBA. Accepted base64 is
// canonical, so encoding the bytes again must give back the very same text.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/image/decode.h"
#include "inkpress/base64.h"

namespace {

std::string encode(const std::vector<std::uint8_t>& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t v = bytes[i] << 16;
    if (n > 1) v |= bytes[i + 1] << 8;
    if (n > 2) v |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto bytes = inkpress::base64_decode(text);
  if (!bytes.ok()) {
    if (bytes.error().empty()) __builtin_trap();
    return 0;
  }
  if (encode(bytes.value()) != text) __builtin_trap();
  const image::Limits limits{std::uint64_t{64} << 20};
  auto result = image::decode_to_rgba(bytes.value(), limits);
  if (result.ok() && result.value().pixels.size() !=
                         std::size_t{result.value().width} * result.value().height * 4) {
    __builtin_trap();
  }
  return 0;
}
