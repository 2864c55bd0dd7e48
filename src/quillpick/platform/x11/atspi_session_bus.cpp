#include "quillpick/platform/x11/atspi_session_bus.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "quillpick/platform/x11/atspi_selection.h"

namespace quillpick::x11 {
namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GVariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, GObjectUnref>;
using VariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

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
  gchar* escaped = g_dbus_address_escape_value(socket_path.c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return address;
}

struct ConnectAttempt {
  GDBusConnection* connection = nullptr;
  bool finished = false;
  bool expired = false;
};

void on_connected(GObject*, GAsyncResult* result, gpointer data) {
  auto* attempt = static_cast<ConnectAttempt*>(data);
  attempt->connection = g_dbus_connection_new_for_address_finish(result, nullptr);
  attempt->finished = true;
}

gboolean on_connect_deadline(gpointer data) {
  static_cast<ConnectAttempt*>(data)->expired = true;
  return G_SOURCE_REMOVE;
}

// A private connection (closed again by the caller), so that nothing of it outlives the call.
// The synchronous constructor has no time limit; a hung bus daemon would stall it forever.
ConnectionPtr connect_session_bus(std::chrono::milliseconds timeout) {
  auto address = session_bus_address();
  if (!address) return nullptr;
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  ConnectAttempt attempt;
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  g_dbus_connection_new_for_address(address->c_str(), flags, nullptr, cancellable, on_connected,
                                    &attempt);
  GSource* deadline = g_timeout_source_new(static_cast<guint>(timeout.count()));
  g_source_set_callback(deadline, on_connect_deadline, &attempt, nullptr);
  g_source_attach(deadline, context);
  while (!attempt.finished) {
    g_main_context_iteration(context, TRUE);
    // The callback always comes; after a cancel it comes at once with an error.
    if (attempt.expired && !g_cancellable_is_cancelled(cancellable)) {
      g_cancellable_cancel(cancellable);
    }
  }
  g_source_destroy(deadline);
  g_source_unref(deadline);
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return ConnectionPtr(attempt.connection);
}

void close_connection(GDBusConnection* connection) {
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
}

VariantPtr call(GDBusConnection* connection, const char* interface, const char* method,
                GVariant* parameters, const GVariantType* reply_type, GDBusCallFlags flags,
                std::chrono::milliseconds timeout) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, kBusName, kBusPath, interface, method, parameters, reply_type, flags,
      static_cast<gint>(timeout.count()), nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return VariantPtr(reply);
}

// Runs `use` on a fresh session bus connection within `timeout` overall.
template <typename Result, typename Use>
Result with_session_bus(std::chrono::milliseconds timeout, Result failed, Use use) {
  auto started = std::chrono::steady_clock::now();
  ConnectionPtr connection = connect_session_bus(timeout);
  if (!connection) return failed;
  auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  auto left = std::max(timeout - spent, std::chrono::milliseconds{1});
  Result result = use(connection.get(), left);
  close_connection(connection.get());
  return result;
}

}  // namespace

std::optional<std::string> find_accessibility_bus_address(std::chrono::milliseconds timeout) {
  if (auto address = non_empty_env("AT_SPI_BUS_ADDRESS")) return address;
  return with_session_bus(timeout, std::optional<std::string>{},
                          [](GDBusConnection* connection,
                             std::chrono::milliseconds left) -> std::optional<std::string> {
                            VariantPtr reply =
                                call(connection, kBusName, "GetAddress", nullptr,
                                     G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, left);
                            if (!reply) return std::nullopt;
                            const gchar* address = nullptr;
                            g_variant_get(reply.get(), "(&s)", &address);
                            if (address == nullptr || *address == '\0') return std::nullopt;
                            return std::string(address);
                          });
}

bool accessibility_bus_enabled(std::chrono::milliseconds timeout) {
  return with_session_bus(
      timeout, false, [](GDBusConnection* connection, std::chrono::milliseconds left) {
        VariantPtr reply = call(connection, "org.freedesktop.DBus.Properties", "Get",
                                g_variant_new("(ss)", kStatusInterface, "IsEnabled"),
                                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, left);
        if (!reply) return false;
        GVariant* value = nullptr;
        g_variant_get(reply.get(), "(v)", &value);
        VariantPtr owned(value);
        return g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
               g_variant_get_boolean(value) != FALSE;
      });
}

bool enable_accessibility_bus(std::chrono::milliseconds timeout) {
  return with_session_bus(
      timeout, false, [](GDBusConnection* connection, std::chrono::milliseconds left) {
        // Auto-start allowed: on a desktop where nothing has used accessibility yet, this is
        // what brings the accessibility bus up.
        VariantPtr reply =
            call(connection, "org.freedesktop.DBus.Properties", "Set",
                 g_variant_new("(ssv)", kStatusInterface, "IsEnabled", g_variant_new_boolean(TRUE)),
                 nullptr, G_DBUS_CALL_FLAGS_NONE, left);
        return reply != nullptr;
      });
}

}  // namespace quillpick::x11
