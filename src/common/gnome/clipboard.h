#pragma once
// The GNOME clipboard as one process-wide object, shared by both programs on GNOME's Wayland
// session: the clipboard core's transport over mutter's remote-desktop selection calls. The same
// operations as the data-control clipboard (common/wayland/clipboard.h), with the content's
// forms offered as the same MIME types and the same owner token. Safe to use from any thread.

#include <string>
#include <vector>

#include "common/result.h"
#include "common/wayland/served_clipboard.h"

namespace common::gnome {

class ClipboardImpl;

// The clipboard of mutter's remote-desktop sessions (wayland/served_clipboard.h): instance()
// fails with kNoRemoteDesktopError without mutter's interface; the keeper takes over as
// "clipboard-keeper gnome TOKEN" with a session of its own, which keeps all of it pasteable after
// we exit (mutter alone would keep only its plain text).
using Clipboard = wayland::ServedClipboard<ClipboardImpl>;

// The clipboard's types now, through a session of its own: the keeper's check that the
// clipboard is still what it was handed.
Result<std::vector<std::string>> current_types();

}  // namespace common::gnome

extern template class common::wayland::ServedClipboard<common::gnome::ClipboardImpl>;
