// Feeds the hand-written ico decoder; the input follows the signature.
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/image/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::string_view_literals;
  constexpr std::string_view kSignature = "\0\0\1\0"sv;
  std::vector<std::uint8_t> input(kSignature.begin(), kSignature.end());
  input.insert(input.end(), data, data + size);
  // A smaller budget keeps each run fast; the check itself is the same code.
  const image::Limits limits{std::uint64_t{64} << 20};
  auto result = image::decode_ico(input, limits);
  if (result.ok() && result.value().pixels.size() !=
                         std::size_t{result.value().width} * result.value().height * 4) {
    __builtin_trap();
  }
  return 0;
}
