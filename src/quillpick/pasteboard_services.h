#pragma once
// Small pasteboard and keyboard operations that the capture steps share.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillpick/platform/platform.h"

namespace quillpick {

// ["a", "b"] as the types line shows it; an empty list gives [].
std::string formatTypeList(const std::vector<std::string>& types);

// Puts `text` back as the pasteboard's only content: clear, then set the plain text.
void restorePlainText(Pasteboard& pasteboard, std::string_view text);

// Whether Shift, Control, Option or Command is held (other flag bits do not count).
bool anyModifierHeld(std::uint64_t flags);

}  // namespace quillpick
