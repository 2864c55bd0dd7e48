#include "common/linux/dbus.h"
#include "quillpick/platform/linux/atspi_selection.h"

// The accessibility bus's org.a11y.Status switch, asked on the session bus. Plain libdbus,
// synchronous (common/linux/dbus.h): no helper threads to hand work to and back
// (which costs most of the time on a loaded machine), and every call has its own time limit.

namespace quillpick::linux_desktop {
namespace {

namespace dbus = common::dbus;

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";

}  // namespace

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
  const auto deadline = dbus::deadline_in(timeout);
  auto connection = dbus::Connection::open_session(deadline);
  auto set = dbus::Message::method_call(
      kBusName, kBusPath, "org.freedesktop.DBus.Properties", "Set",
      {std::string(kStatusInterface), std::string("IsEnabled"), dbus::Variant{true}});
  return connection && set && (*connection)->call(*set, deadline).ok();
}

}  // namespace quillpick::linux_desktop
