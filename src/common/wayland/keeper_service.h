#pragma once
// The Wayland serving path of the clipboard keeper program.

#include <cstdint>
#include <functional>
#include <memory>

#include "common/x11/selection_content.h"

namespace common::wayland {

// Takes the selection with `content` only while it still carries the owner token of the
// program that handed it over (or is empty), tells `decided` whether it did, and serves it
// until another client takes the selection. Returns the program's exit status.
int keep_selection(std::uint64_t previous_token,
                   std::shared_ptr<const common::x11::selection::Content> content,
                   const std::function<void(bool owns)>& decided);

}  // namespace common::wayland
