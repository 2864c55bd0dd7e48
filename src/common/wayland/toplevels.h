#pragma once
// The toplevel windows the compositor lists (zwlr_foreign_toplevel_manager_v1). Wayland has
// no active-window property and no window pids: the window with the "activated" state is the
// frontmost one, named by its app_id.

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace common::wayland {

struct Toplevel {
  std::string app_id;
  std::string title;
  bool activated = false;
};

// Every toplevel, through a short-lived connection of its own; an error when the compositor
// offers no toplevel list or does not answer.
Result<std::vector<Toplevel>> list_toplevels();

// The app_id of the activated toplevel; nothing when none is activated or it cannot be known.
std::optional<std::string> activated_app_id();

}  // namespace common::wayland
