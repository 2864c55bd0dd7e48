#pragma once
// Small pasteboard and keyboard operations that the capture steps share.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillpick/platform/platform.h"

namespace quillpick {

// Types shown in a log line; a longer list ends with the total count instead, so an owner that
// offers thousands of made-up types cannot blow a log line up (a host reading our answers
// before our log could stall on a full pipe).
inline constexpr std::size_t kLoggedTypesLimit = 20;

// ["a", "b"] as the types line shows it; an empty list gives []. Beyond kLoggedTypesLimit:
// ["t1", ..., "t20", ... (N types)].
std::string formatTypeList(const std::vector<std::string>& types);

// Puts `text` back as the pasteboard's only content: clear, then set the plain text.
void restorePlainText(Pasteboard& pasteboard, std::string_view text);
// Puts a saved pasteboard back: a text alone as restorePlainText does, anything more whole.
void restoreSaved(Pasteboard& pasteboard, const common::clipboard::Snapshot& saved);

// Whether Shift, Control, Option or Command is held (other flag bits do not count).
bool anyModifierHeld(std::uint64_t flags);

}  // namespace quillpick
