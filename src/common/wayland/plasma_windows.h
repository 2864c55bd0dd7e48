#pragma once
// KWin's window list (org_kde_plasma_window_management), which KWin offers only to a program a
// desktop file names (X-KDE-Wayland-Interfaces=org_kde_plasma_window_management): the windows
// with their app_id, process and whether each is the active one.

#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/wayland/connection.h"
#include "common/wayland/toplevels.h"

namespace common::wayland {

inline constexpr std::string_view kPlasmaWindowManagement = "org_kde_plasma_window_management";

// Every window KWin lists, through `connection`; an error when it lists none to us or does not
// answer.
Result<std::vector<Toplevel>> list_plasma_windows(Connection& connection);

}  // namespace common::wayland
