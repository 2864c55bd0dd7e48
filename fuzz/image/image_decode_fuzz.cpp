// Feeds every decoder, the libraries' included, through format detection.
#include <cstdint>

#include "common/image/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const image::Limits limits{std::uint64_t{64} << 20};
  auto result = image::decode_to_rgba({data, size}, limits);
  if (result.ok()) {
    const auto& image = result.value();
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != std::size_t{image.width} * image.height * 4) {
      __builtin_trap();
    }
  } else if (result.error().empty()) {
    __builtin_trap();
  }
  return 0;
}
