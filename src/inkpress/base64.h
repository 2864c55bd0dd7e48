#pragma once
// Strict base64 (standard alphabet, "=" padding required, canonical last symbol).

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace inkpress {

using common::fail;
using common::MaybeError;
using common::Result;

// The decoded bytes, or one of "Invalid symbol {byte}, offset {offset}.",
// "Invalid input length: {n}", "Invalid padding", "Invalid last symbol {byte}, offset {n}.".
// Whitespace and line breaks are invalid symbols like any other byte outside the alphabet.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace inkpress
