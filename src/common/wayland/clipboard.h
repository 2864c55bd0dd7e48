#pragma once
// The Wayland clipboard (the seat's selection) as one process-wide object, shared by both
// programs' Wayland backends: the Wayland transport of the clipboard core (common/clipboard/),
// with data control carrying the content's forms as MIME types. Safe to use from any thread.
// The same operations as the X11 transport (common/x11/clipboard.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/content.h"
#include "common/clipboard/errors.h"
#include "common/clipboard/reader.h"
#include "common/large_memory.h"
#include "common/result.h"
#include "common/rgba_image.h"
#include "common/wayland/served_clipboard.h"

namespace common::wayland {

// Every source of ours also offers this type with a number of its own, so the keeper can tell
// that the selection is still the one it was handed, and never displace a newer one.
inline constexpr std::string_view kOwnerTokenPrefix = "application/x-clipboard-owner-";
std::string owner_token_type(std::uint64_t token);
// A fresh token, unlike any other of the process.
std::uint64_t new_owner_token();

struct Offer;
// What a content is offered as on Wayland: its forms as MIME types (our text also as
// text/plain), the MIME forms first (a saved content: in its saved order), then the owner token.
Offer offer_for(std::shared_ptr<const clipboard::Content> content, std::uint64_t token);

class ClipboardImpl;

// The seat's clipboard (served_clipboard.h): instance() fails with kNoDataControlError when the
// compositor offers no data control; the keeper takes over as "clipboard-keeper wayland TOKEN".
using Clipboard = ServedClipboard<ClipboardImpl>;
extern template class ServedClipboard<ClipboardImpl>;

}  // namespace common::wayland
