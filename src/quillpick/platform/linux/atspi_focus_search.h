#pragma once
// How the accessibility route looks for the focused element. The backend uses the default of
// query_focused_selection; the choice exists so that tests can run the fallback walk (what
// toolkits without the Collection interface get) against a toolkit that has the interface.

#include <chrono>
#include <optional>

#include "quillpick/platform/linux/atspi_selection.h"

namespace quillpick::linux_desktop {

enum class FocusSearch {
  CollectionThenWalk,  // one Collection query per window; the walk where it is missing
  WalkOnly,            // the bounded breadth-first walk alone
};

SelectedTextQuery query_focused_selection(std::optional<int> frontmost_pid,
                                          std::chrono::milliseconds call_timeout,
                                          FocusSearch search);

}  // namespace quillpick::linux_desktop
