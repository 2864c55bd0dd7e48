#include "common/clipboard/png_encoder.h"

#include <cstdint>
#include <utility>

#include "common/windows/wic.h"

namespace common::clipboard {

Result<std::string> encode_png(const RgbaImage& image) {
  if (auto fault = unencodable(image)) return fail(std::move(*fault));
  return windows::wic_encode_png(image);
}

}  // namespace common::clipboard
