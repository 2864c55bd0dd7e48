#include "quillpick/pasteboard_services.h"

#include <algorithm>

namespace quillpick {

std::string formatTypeList(const std::vector<std::string>& types) {
  const std::size_t shown = std::min(types.size(), kLoggedTypesLimit);
  std::string out = "[";
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) out += ", ";
    out += '"';
    out += types[i];
    out += '"';
  }
  if (shown < types.size()) {
    out += ", ... (" + std::to_string(types.size()) + " types)";
  }
  out += ']';
  return out;
}

void restorePlainText(Pasteboard& pasteboard, std::string_view text) {
  pasteboard.clear_contents();
  pasteboard.set_string(text);
}

void restoreSaved(Pasteboard& pasteboard, const common::clipboard::Snapshot& saved) {
  if (saved.text_only()) return restorePlainText(pasteboard, *saved.text);
  pasteboard.restore_contents(saved);
}

bool anyModifierHeld(std::uint64_t flags) {
  return (flags & kHeldModifierMask) != 0;
}

}  // namespace quillpick
