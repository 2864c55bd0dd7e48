#include "quillpick/pasteboard_services.h"

namespace quillpick {

std::string formatTypeList(const std::vector<std::string>& types) {
  std::string out = "[";
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"';
    out += types[i];
    out += '"';
  }
  out += ']';
  return out;
}

void restorePlainText(Pasteboard& pasteboard, std::string_view text) {
  pasteboard.clear_contents();
  pasteboard.set_string(text);
}

bool anyModifierHeld(std::uint64_t flags) {
  return (flags & kHeldModifierMask) != 0;
}

}  // namespace quillpick
