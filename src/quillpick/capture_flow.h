#pragma once
// "get-selection": accessibility first, the copy keystroke as the fallback (and as the only
// route when the file manager is frontmost; never on a desktop that takes no synthesized
// input), one printed response on every path.

#include <cstdio>

#include "quillpick/platform/platform.h"

namespace quillpick {

inline constexpr const char* kPermissionRequiredMessage =
    "Accessibility permission required - please grant in System Settings > Privacy & Security > "
    "Accessibility";
inline constexpr const char* kNothingCopiedMessage = "No text selected or could not copy";

void getSelection(Platform& platform, std::FILE* out);

}  // namespace quillpick
