#pragma once
// How this process types on the Wayland desktop: the route its compositor allows (see
// linux_desktop::WaylandKeyRoute) and the keyboard device of that route, chosen in one place
// for both programs.

#include <memory>
#include <string>
#include <string_view>

#include "common/linux/backend_choice.h"
#include "common/result.h"
#include "common/wayland/key_device.h"

namespace common::wayland {

// Through a short-lived connection of its own; None when the compositor does not answer.
linux_desktop::WaylandKeyRoute probe_key_route();

// The first log line's account of the backend: on Wayland with the key route it allows.
std::string describe_backend(const linux_desktop::BackendChoice& choice);

// The keyboard device of the route; the error names what the desktop lacks or refused.
// `application` is the name the program introduces itself by where the desktop asks for one.
Result<std::shared_ptr<KeyDevice>> open_key_device(std::string_view application);

}  // namespace common::wayland
