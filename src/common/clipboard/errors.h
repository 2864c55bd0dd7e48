#pragma once
// Error texts that callers pass on to their hosts unchanged, the same for every display server.

#include <string_view>

namespace common::clipboard {

// Given when the clipboard offers no plain text in any form we read (or nobody owns it).
inline constexpr std::string_view kNoTextError =
    "The clipboard contents were not available in the requested format or the clipboard is "
    "empty.";
// Given when no display can be opened.
inline constexpr std::string_view kUnsupportedError =
    "The selected clipboard is not supported with the current system configuration.";

}  // namespace common::clipboard
