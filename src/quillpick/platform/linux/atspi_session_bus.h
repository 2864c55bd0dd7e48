#pragma once
// The session bus side of accessibility: where the accessibility bus lives and its
// org.a11y.Status switch. Every call is bounded; nothing here waits without a deadline.

#include <chrono>
#include <optional>
#include <string>

namespace quillpick::linux_desktop {

// The address of the accessibility bus: AT_SPI_BUS_ADDRESS when set, else what org.a11y.Bus
// answers on the session bus. Nothing when there is no session bus or no accessibility bus
// service already running on it (the query must not start one, and must not wait for it).
std::optional<std::string> find_accessibility_bus_address(std::chrono::milliseconds timeout);

}  // namespace quillpick::linux_desktop
