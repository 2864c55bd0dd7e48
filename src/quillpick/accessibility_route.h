#pragma once
// The selected text of the system-wide focused element, without touching the pasteboard.

#include <optional>
#include <string>

#include "quillpick/platform/platform.h"

namespace quillpick {

// The selection unchanged (never empty), or nothing; logs exactly one line per call.
std::optional<std::string> getSelectedTextViaAccessibility(Platform& platform);

}  // namespace quillpick
