#pragma once
// The general pasteboard of macOS as a clipboard core transport (common/clipboard/reader.h):
// each NSPasteboardItem is read through its own reader, so the snapshot rules of
// common/clipboard/snapshot.h hold here as on every other system, and a snapshot is written
// back item by item. Both programs' macOS backends use it; Objective-C++ only.

#include "common/clipboard/reader.h"
#include "common/clipboard/snapshot.h"
#include "common/result.h"

@class NSPasteboard;

namespace common::macos {

// The plain text's type, NSPasteboardTypeString.
inline constexpr std::string_view kPlainTextType = "public.utf8-plain-text";

// Every item of `pasteboard` with its types, within the snapshot limits; failed reads and what
// was left out go to `log`.
Result<clipboard::Snapshot> read_pasteboard(NSPasteboard* pasteboard, clipboard::ReadLog log);

// Makes the saved items the pasteboard's whole content: one item per saved item, each type's
// bytes as they were saved (the plain-text type from the snapshot's text). False when the
// system refuses the write.
bool write_pasteboard(NSPasteboard* pasteboard, const clipboard::Snapshot& snapshot);

}  // namespace common::macos
