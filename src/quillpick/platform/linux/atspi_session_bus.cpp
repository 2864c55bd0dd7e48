#include "quillpick/platform/linux/atspi_session_bus.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "quillpick/platform/linux/atspi_selection.h"

// Plain libdbus, synchronous: no helper threads to hand work to and back (which costs most of
// the time on a loaded machine), and every call has its own time limit.

namespace quillpick::linux_desktop {
namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<DBusMessage, MessageUnref>;

// Closes as well: a private connection that is only unreferenced stays open.
struct ConnectionClose {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
using ConnectionPtr = std::unique_ptr<DBusConnection, ConnectionClose>;

std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The session bus address without the library's fallback of spawning a bus of its own
// (autolaunch): a helper process must never leave a stray daemon behind.
std::optional<std::string> session_bus_address() {
  if (auto address = non_empty_env("DBUS_SESSION_BUS_ADDRESS")) return address;
  auto runtime_dir = non_empty_env("XDG_RUNTIME_DIR");
  if (!runtime_dir) return std::nullopt;
  std::string socket_path = *runtime_dir + "/bus";
  struct stat info {};
  if (stat(socket_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  char* escaped = dbus_address_escape_value(socket_path.c_str());
  if (escaped == nullptr) return std::nullopt;
  std::string address = std::string("unix:path=") + escaped;
  dbus_free(escaped);
  return address;
}

// Sends `message` and waits at most until `deadline` for the answer; nothing on an error.
MessagePtr call(DBusConnection* connection, DBusMessage* message,
                std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (message == nullptr || left.count() <= 0) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(
      connection, message, static_cast<int>(left.count()), &error);
  dbus_error_free(&error);
  return MessagePtr(reply);
}

// A private session bus connection, registered within the deadline. The library's own
// registration waits with its default timeout of 25 s, so the greeting is sent by hand.
ConnectionPtr connect_session_bus(std::chrono::steady_clock::time_point deadline) {
  auto address = session_bus_address();
  if (!address) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  ConnectionPtr connection(dbus_connection_open_private(address->c_str(), &error));
  dbus_error_free(&error);
  if (!connection) return nullptr;
  dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
  MessagePtr hello(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "Hello"));
  if (!call(connection.get(), hello.get(), deadline)) return nullptr;
  return connection;
}

MessagePtr bus_call(const char* interface, const char* method, bool auto_start,
                    std::chrono::milliseconds timeout, void (*add_arguments)(DBusMessage*)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  ConnectionPtr connection = connect_session_bus(deadline);
  if (!connection) return nullptr;
  MessagePtr message(dbus_message_new_method_call(kBusName, kBusPath, interface, method));
  if (!message) return nullptr;
  dbus_message_set_auto_start(message.get(), auto_start ? TRUE : FALSE);
  if (add_arguments != nullptr) add_arguments(message.get());
  MessagePtr reply = call(connection.get(), message.get(), deadline);
  if (reply && dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    return nullptr;
  }
  return reply;
}

void add_is_enabled_name(DBusMessage* message) {
  const char* interface = kStatusInterface;
  const char* property = "IsEnabled";
  dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                           DBUS_TYPE_INVALID);
}

void add_is_enabled_true(DBusMessage* message) {
  add_is_enabled_name(message);
  DBusMessageIter arguments;
  DBusMessageIter variant;
  dbus_bool_t enabled = TRUE;
  dbus_message_iter_init_append(message, &arguments);
  dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING,
                                   &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &enabled);
  dbus_message_iter_close_container(&arguments, &variant);
}

}  // namespace

std::optional<std::string> find_accessibility_bus_address(std::chrono::milliseconds timeout) {
  if (auto address = non_empty_env("AT_SPI_BUS_ADDRESS")) return address;
  MessagePtr reply = bus_call(kBusName, "GetAddress", false, timeout, nullptr);
  const char* address = nullptr;
  if (!reply ||
      !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID)) {
    return std::nullopt;
  }
  if (address == nullptr || *address == '\0') return std::nullopt;
  return std::string(address);
}

bool accessibility_bus_enabled(std::chrono::milliseconds timeout) {
  MessagePtr reply = bus_call(kPropertiesInterface, "Get", false, timeout, add_is_enabled_name);
  if (!reply) return false;
  DBusMessageIter arguments;
  DBusMessageIter variant;
  if (!dbus_message_iter_init(reply.get(), &arguments) ||
      dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_VARIANT) {
    return false;
  }
  dbus_message_iter_recurse(&arguments, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) return false;
  dbus_bool_t enabled = FALSE;
  dbus_message_iter_get_basic(&variant, &enabled);
  return enabled != FALSE;
}

bool enable_accessibility_bus(std::chrono::milliseconds timeout) {
  // Auto-start allowed: on a desktop where nothing has used accessibility yet, this is what
  // brings the accessibility bus up.
  return static_cast<bool>(
      bus_call(kPropertiesInterface, "Set", true, timeout, add_is_enabled_true));
}

}  // namespace quillpick::linux_desktop
