#include "inkpress/sequence.h"

namespace inkpress {

// Placeholder until execution lands: creates the request's components and runs nothing.
MaybeError execute_sequence(std::vector<SequenceAction> actions, Platform& platform) {
  (void)actions;
  auto clipboard = platform.open_clipboard();
  if (!clipboard) return "Clipboard error: " + clipboard.error();
  auto synthesizer = platform.create_synthesizer();
  if (!synthesizer) return synthesizer.error();
  return std::nullopt;
}

}  // namespace inkpress
