#pragma once
// The paste shortcut (shortcut modifier down, "v" clicked, modifier up) that both pastes type
// once their content is on the clipboard. Only the waits and the log prefix differ between them.

#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "inkpress/platform/platform.h"

namespace inkpress {

using common::fail;
using common::MaybeError;
using common::Result;

// Fixed waits around the key events, in milliseconds, on top of the synthesizer's own
// per-event delay.
struct PasteShortcutWaits {
  std::uint64_t after_clipboard_set;  // before the modifier goes down
  std::uint64_t before_click;         // modifier down -> "v" click
  std::uint64_t before_release;       // "v" click (succeeded or not) -> modifier up
  std::uint64_t after_release;        // modifier up -> success
};

inline constexpr PasteShortcutWaits kTextPasteWaits{20, 12, 12, 150};
inline constexpr PasteShortcutWaits kImagePasteWaits{30, 15, 15, 100};

// Types the paste shortcut after the caller has set the clipboard (and logged that), then
// logs "<prefix>: completed successfully". Log lines and KeyPressError reports start with
// `log_prefix` ("paste_text", "paste_image"). A failed "v" click is reported and still followed
// by the modifier release, so the modifier is never left down by this call unless the release
// itself fails; a failed release's error text wins over the click's. Returns the synthesizer's
// error text alone on failure.
MaybeError press_paste_shortcut(std::string_view log_prefix, const PasteShortcutWaits& waits,
                                KeyboardSynthesizer& synthesizer, Clock& clock);

}  // namespace inkpress
