#include "quillpick/platform/linux/atspi_session_bus.h"

#include <cstdlib>

#include "common/linux/dbus.h"
#include "quillpick/platform/linux/atspi_selection.h"

// Plain libdbus, synchronous (common/linux/dbus.h): no helper threads to hand work to and back
// (which costs most of the time on a loaded machine), and every call has its own time limit.

namespace quillpick::linux_desktop {
namespace {

namespace dbus = common::dbus;

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";

// One call to the accessibility bus service on a fresh session bus connection; nothing on any
// failure (no session bus, no service, an error answer, the deadline).
std::optional<dbus::Message> bus_call(common::Result<dbus::Message> message, bool auto_start,
                                      std::chrono::milliseconds timeout) {
  const auto deadline = dbus::deadline_in(timeout);
  auto connection = dbus::Connection::open_session(deadline);
  if (!connection || !message) return std::nullopt;
  if (!auto_start) message->set_no_auto_start();
  auto reply = (*connection)->call(*message, deadline);
  if (!reply) return std::nullopt;
  return std::move(reply).value();
}

}  // namespace

std::optional<std::string> find_accessibility_bus_address(std::chrono::milliseconds timeout) {
  const char* from_environment = std::getenv("AT_SPI_BUS_ADDRESS");
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  auto reply = bus_call(dbus::Message::method_call(kBusName, kBusPath, kBusName, "GetAddress"),
                        false, timeout);
  if (!reply) return std::nullopt;
  auto address = reply->arguments().string();
  if (!address || address->empty()) return std::nullopt;
  return *address;
}

bool accessibility_bus_enabled(std::chrono::milliseconds timeout) {
  const auto deadline = dbus::deadline_in(timeout);
  auto connection = dbus::Connection::open_session(deadline);
  if (!connection) return false;
  auto enabled =
      (*connection)->get_property(kBusName, kBusPath, kStatusInterface, "IsEnabled", deadline);
  const bool* flag = enabled ? std::get_if<bool>(&*enabled) : nullptr;
  return flag != nullptr && *flag;
}

bool enable_accessibility_bus(std::chrono::milliseconds timeout) {
  // Auto-start allowed: on a desktop where nothing has used accessibility yet, this is what
  // brings the accessibility bus up.
  auto set = dbus::Message::method_call(
      kBusName, kBusPath, "org.freedesktop.DBus.Properties", "Set",
      {std::string(kStatusInterface), std::string("IsEnabled"), dbus::Variant{true}});
  return bus_call(std::move(set), true, timeout).has_value();
}

}  // namespace quillpick::linux_desktop
