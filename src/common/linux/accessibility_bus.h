#pragma once
// The session's accessibility bus (AT-SPI) as both programs need it without the AT-SPI client
// library: where the bus is, and which application has the active window. Wayland names no
// window's process or class to ordinary clients on GNOME, but its applications mark their
// frontmost frame ACTIVE on the accessibility bus. Every call is bounded.

#include <chrono>
#include <optional>
#include <string>

namespace common::linux_desktop {

// A hung application must not stall a lookup: each call to one gives up after this long.
inline constexpr std::chrono::milliseconds kAccessibilityCallTimeout{250};

// The address of the accessibility bus: AT_SPI_BUS_ADDRESS when set, else what org.a11y.Bus
// answers on the session bus. Nothing when there is no session bus or no accessibility bus
// service already running on it (the query must not start one, and must not wait for it).
std::optional<std::string> find_accessibility_bus_address(std::chrono::milliseconds timeout);

// The name of the application one of whose frames has the state ACTIVE (a GTK program's name,
// such as "gnome-terminal-server"; compared with the application tables in app_classes.h).
// Nothing when no application has an active frame or the accessibility bus cannot be reached.
std::optional<std::string> active_application_name(
    std::chrono::milliseconds call_timeout = kAccessibilityCallTimeout);

}  // namespace common::linux_desktop
