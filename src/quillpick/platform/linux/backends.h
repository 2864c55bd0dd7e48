#pragma once
// The two display servers' backends of one Linux build; make_platform picks one at run time.

#include <memory>

#include "quillpick/platform/platform.h"

namespace quillpick {

std::unique_ptr<Platform> make_x11_platform();
std::unique_ptr<Platform> make_wayland_platform();

}  // namespace quillpick
