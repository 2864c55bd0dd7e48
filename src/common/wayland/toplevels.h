#pragma once
// The toplevel windows the compositor lists (zwlr_foreign_toplevel_manager_v1 on wlroots
// compositors, org_kde_plasma_window_management on KWin). Wayland has no active-window
// property: the window with the "activated" state is the frontmost one, named by its app_id.
// Only KWin's list names each window's process.

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace common::wayland {

struct Toplevel {
  std::string app_id;
  std::string title;
  bool activated = false;
  // The window's process; 0 where the compositor does not name it.
  int pid = 0;
};

// Every toplevel, through the process's connection for queries; an error when the compositor
// offers no toplevel list or does not answer.
Result<std::vector<Toplevel>> list_toplevels();

// The activated toplevel; nothing when none is activated or it cannot be known.
std::optional<Toplevel> activated_toplevel();

// The app_id of the activated toplevel; nothing when none is activated or it cannot be known.
std::optional<std::string> activated_app_id();

}  // namespace common::wayland
