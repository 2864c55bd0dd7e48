#include "inkpress/paste.h"

namespace inkpress {

// Placeholder until image paste lands.
MaybeError paste_image(const std::string&, Clipboard&, KeyboardSynthesizer&, Clock&) {
  return "Image decode failed: image paste is not available yet";
}

}  // namespace inkpress
