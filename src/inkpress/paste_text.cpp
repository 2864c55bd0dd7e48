#include "inkpress/paste.h"

namespace inkpress {

// Placeholder until text paste lands.
MaybeError paste_text(const std::string&, const std::optional<std::string>&, Clipboard&,
                      KeyboardSynthesizer&, Clock&) {
  return "Clipboard: text paste is not available yet";
}

}  // namespace inkpress
