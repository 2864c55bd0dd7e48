#include "common/linux/accessibility_bus.h"

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/linux/dbus.h"

namespace common::linux_desktop {
namespace {

namespace dbus = common::dbus;

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
// AT-SPI's state set is two 32-bit words; ACTIVE is state 1 of the first.
constexpr std::uint32_t kActiveBit = 1u << 1;

struct Reference {
  std::string bus_name;
  std::string path;
};

class Walk {
 public:
  Walk(dbus::Connection& bus, std::chrono::milliseconds call_timeout)
      : bus_(bus), call_timeout_(call_timeout) {}

  std::optional<Reference> application_with_active_frame() {
    auto applications = children({kRegistry, kRootPath});
    for (const Reference& application : applications) {
      for (const Reference& frame : children(application)) {
        if (is_active(frame)) return application;
      }
    }
    return std::nullopt;
  }

  std::optional<std::string> name(const Reference& object) {
    auto name = bus_.get_property(object.bus_name, object.path, kAccessible, "Name",
                                  dbus::deadline_in(call_timeout_));
    const std::string* text = name ? std::get_if<std::string>(&*name) : nullptr;
    if (text == nullptr || text->empty()) return std::nullopt;
    return *text;
  }

 private:
  std::optional<dbus::Message> call(const Reference& object, const char* method) {
    auto message = dbus::Message::method_call(object.bus_name, object.path, kAccessible, method);
    if (!message) return std::nullopt;
    message->set_no_auto_start();
    auto reply = bus_.call(*message, dbus::deadline_in(call_timeout_));
    if (!reply) return std::nullopt;
    return std::move(reply).value();
  }

  // An application that does not answer, or answers nonsense, has no children here.
  std::vector<Reference> children(const Reference& object) {
    std::vector<Reference> references;
    auto reply = call(object, "GetChildren");
    if (!reply) return references;
    auto structs = reply->arguments().structs();
    if (!structs) return references;
    for (const auto& members : *structs) {
      if (members.size() != 2) continue;
      const auto* bus_name = std::get_if<std::string>(&members[0]);
      const auto* path = std::get_if<dbus::ObjectPath>(&members[1]);
      if (bus_name != nullptr && path != nullptr) references.push_back({*bus_name, path->value});
    }
    return references;
  }

  bool is_active(const Reference& frame) {
    auto reply = call(frame, "GetState");
    if (!reply) return false;
    auto words = reply->arguments().values();
    if (!words || words->empty()) return false;
    const auto* first = std::get_if<std::uint32_t>(&words->front());
    return first != nullptr && (*first & kActiveBit) != 0;
  }

  dbus::Connection& bus_;
  const std::chrono::milliseconds call_timeout_;
};

}  // namespace

std::optional<std::string> find_accessibility_bus_address(std::chrono::milliseconds timeout) {
  const char* from_environment = std::getenv("AT_SPI_BUS_ADDRESS");
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  const auto deadline = dbus::deadline_in(timeout);
  auto session = dbus::Connection::open_session(deadline);
  if (!session) return std::nullopt;
  auto message =
      dbus::Message::method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
  if (!message) return std::nullopt;
  message->set_no_auto_start();
  auto reply = (*session)->call(*message, deadline);
  if (!reply) return std::nullopt;
  auto address = reply->arguments().string();
  if (!address || address->empty()) return std::nullopt;
  return *address;
}

std::optional<std::string> active_application_name(std::chrono::milliseconds call_timeout) {
  auto address = find_accessibility_bus_address(call_timeout * 2);
  if (!address) return std::nullopt;
  auto bus = dbus::Connection::open(*address, dbus::deadline_in(call_timeout * 2));
  if (!bus) return std::nullopt;
  Walk walk(**bus, call_timeout);
  auto application = walk.application_with_active_frame();
  if (!application) return std::nullopt;
  return walk.name(*application);
}

}  // namespace common::linux_desktop
