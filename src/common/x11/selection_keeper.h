#pragma once
// Handing owned content to the keeper program, which keeps it pasteable after we exit.

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace common::x11::selection {

// The keeper's answer on its standard input (a socket) once it has decided.
inline constexpr char kKeeperOwns = 'K';
inline constexpr char kKeeperDeclined = 'D';

// "x11-clipboard-keeper" in the directory of the running executable.
std::string default_keeper_path();

// Starts the keeper at `keeper_path` (detached: own session, stdio on /dev/null, no other
// descriptors) and passes it `payload` (serialized content) and the window that owns the
// selection now, then waits for the keeper to own the selection, so that it stays pasteable
// without a gap once we exit. Returns within two seconds whatever the keeper does; nothing
// once the keeper owns the selection, else why the handover failed.
std::optional<std::string> hand_to_keeper(const std::string& keeper_path, Window current_owner,
                                          const std::string& payload);

}  // namespace common::x11::selection
