#pragma once
// The copy route: make the frontmost application copy its selection with a synthesized copy
// shortcut, read what arrives on the pasteboard, and put the earlier content back whole.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillpick/platform/platform.h"

namespace quillpick {

// Either text (with its HTML if any) and no paths, or paths and neither text nor HTML.
struct ClipboardCaptureResult {
  std::optional<std::string> text = std::nullopt;
  std::optional<std::string> html = std::nullopt;
  std::vector<std::string> filePaths = {};
};

inline constexpr std::int64_t kModifierWaitMs = 500;

// True once no Shift, Control, Option or Command is held, polling every 0.01 s; false when
// `timeoutMs` passed first.
bool waitForModifierKeysReleased(Platform& platform, std::int64_t timeoutMs = kModifierWaitMs);

std::optional<ClipboardCaptureResult> getSelectedTextViaCGEvent(Platform& platform);

}  // namespace quillpick
