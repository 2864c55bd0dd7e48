#pragma once
// The files of a CF_HDROP block (what file managers put on the Windows clipboard when files
// are copied): a DROPFILES header, then the paths, each ended by a NUL, and one NUL more.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common::windows {

// The paths as UTF-8, in order, from the wide or the ANSI (taken as Latin-1) form. Nothing when
// the block is too short, its offset points outside it or the list is not terminated.
std::optional<std::vector<std::string>> parse_drop_files(std::string_view block);

}  // namespace common::windows
