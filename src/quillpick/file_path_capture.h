#pragma once
// Paths of copied files, gathered by three readings of the pasteboard and merged.

#include <string>
#include <vector>

#include "quillpick/platform/platform.h"

namespace quillpick {

// All three strategies run, in order; the merged result holds trimmed, non-empty, unique paths
// in the order of first appearance.
std::vector<std::string> getFilePathsFromClipboard(SystemLog& log, Pasteboard& pasteboard);

// Trims Unicode white space and line breaks, drops empty entries and later duplicates; canonically
// equivalent strings (composed and decomposed forms) are duplicates, letter case is kept apart.
std::vector<std::string> dedupePaths(const std::vector<std::string>& paths);

}  // namespace quillpick
