#pragma once
// Pastes through the clipboard and the system's paste shortcut.

#include <optional>
#include <string>

#include "common/result.h"
#include "inkpress/platform/platform.h"

namespace inkpress {

using common::fail;
using common::MaybeError;
using common::Result;

// Puts `text` (or `html` with `text` as its plain alternative) on the clipboard, written with
// `options`, and presses the paste shortcut.
MaybeError paste_text(const SharedText& text, const std::optional<std::string>& html,
                      WriteOptions options, Clipboard& clipboard, KeyboardSynthesizer& synthesizer,
                      Clock& clock);

// Decodes base64 image-file data, puts the picture on the clipboard (written with `options`)
// and presses the paste shortcut.
MaybeError paste_image(std::string base64_data, WriteOptions options, Clipboard& clipboard,
                       KeyboardSynthesizer& synthesizer, Clock& clock);

}  // namespace inkpress
