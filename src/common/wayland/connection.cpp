#include "common/wayland/connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/linux/backend_choice.h"

namespace common::wayland {

namespace {

int poll_timeout_ms(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count() + 1, 60'000));
}

}  // namespace

struct ConnectionListeners {
  static void global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    static_cast<Connection*>(data)->globals_.push_back(Global{interface, name, version});
  }
  static void global_remove(void* data, wl_registry*, std::uint32_t name) {
    auto& globals = static_cast<Connection*>(data)->globals_;
    std::erase_if(globals, [name](const Global& global) { return global.name == name; });
  }
  static void seat_capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    static_cast<Connection*>(data)->seat_capabilities_ = capabilities;
  }
  static void seat_name(void*, wl_seat*, const char*) {}

  static constexpr wl_registry_listener kRegistry = {global, global_remove};
  static constexpr wl_seat_listener kSeat = {seat_capabilities, seat_name};
};

Result<std::unique_ptr<Connection>> Connection::open(Deadline deadline) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') {
    return fail("no Wayland display: WAYLAND_DISPLAY is not set");
  }
  std::unique_ptr<Connection> connection(new Connection);
  // The backend choice's own connection, where it is still to be had: one vetting less.
  connection->display_ = linux_desktop::take_answering_display();
  if (connection->display_ == nullptr) connection->display_ = wl_display_connect(nullptr);
  if (connection->display_ == nullptr) {
    return fail(std::string("cannot connect to the Wayland display ") + name + ": " +
                std::strerror(errno));
  }
  connection->registry_ = wl_display_get_registry(connection->display_);
  wl_registry_add_listener(connection->registry_, &ConnectionListeners::kRegistry,
                           connection.get());
  if (!connection->roundtrip(deadline)) {
    return fail("the Wayland compositor did not answer: " + connection->failure());
  }
  // Version 5 is the newest whose events our listener covers.
  connection->seat_ = static_cast<wl_seat*>(connection->bind(&wl_seat_interface, 5));
  if (connection->seat_ != nullptr) {
    wl_seat_add_listener(connection->seat_, &ConnectionListeners::kSeat, connection.get());
    if (!connection->roundtrip(deadline)) {
      return fail("the Wayland compositor did not answer: " + connection->failure());
    }
  }
  return connection;
}

Connection::~Connection() {
  if (seat_ != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(seat_));
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
}

bool Connection::has_global(std::string_view interface) const {
  return std::any_of(globals_.begin(), globals_.end(),
                     [interface](const Global& global) { return global.interface == interface; });
}

void* Connection::bind(const wl_interface* interface, std::uint32_t max_version) {
  return bind_as(interface->name, interface, max_version);
}

void* Connection::bind_as(std::string_view announced_name, const wl_interface* interface,
                          std::uint32_t max_version) {
  auto global = std::find_if(globals_.begin(), globals_.end(), [announced_name](const Global& g) {
    return g.interface == announced_name;
  });
  if (global == globals_.end()) return nullptr;
  const std::uint32_t version =
      std::min({global->version, max_version, static_cast<std::uint32_t>(interface->version)});
  // wl_registry_bind sends the interface's own name; the compositor checks the announced one.
  return wl_proxy_marshal_flags(reinterpret_cast<wl_proxy*>(registry_), WL_REGISTRY_BIND, interface,
                                version, 0, global->name, std::string(announced_name).c_str(),
                                version, nullptr);
}

bool Connection::flush() {
  while (wl_display_flush(display_) < 0) {
    if (errno != EAGAIN) return false;
    pollfd fd{wl_display_get_fd(display_), POLLOUT, 0};
    if (poll(&fd, 1, 1000) <= 0) return false;
  }
  return true;
}

bool Connection::dispatch_once(Deadline deadline) {
  if (wl_display_prepare_read(display_) != 0) {
    return wl_display_dispatch_pending(display_) >= 0;
  }
  if (!flush()) {
    wl_display_cancel_read(display_);
    return false;
  }
  pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
  const int ready = poll(&fd, 1, poll_timeout_ms(deadline));
  if (ready <= 0) {
    wl_display_cancel_read(display_);
    return ready == 0 || errno == EINTR;
  }
  if (wl_display_read_events(display_) < 0) return false;
  return wl_display_dispatch_pending(display_) >= 0;
}

bool Connection::dispatch_until(const std::function<bool()>& done, Deadline deadline) {
  while (!done()) {
    if (wl_display_get_error(display_) != 0) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!dispatch_once(deadline)) return false;
  }
  return true;
}

bool Connection::roundtrip(Deadline deadline) {
  bool done = false;
  static constexpr wl_callback_listener kDone = {
      [](void* data, wl_callback* callback, std::uint32_t) {
        if (data != nullptr) *static_cast<bool*>(data) = true;
        wl_callback_destroy(callback);
      }};
  wl_callback* callback = wl_display_sync(display_);
  wl_callback_add_listener(callback, &kDone, &done);
  if (dispatch_until([&done] { return done; }, deadline)) return true;
  // The callback may still fire later; it must not write to this frame any more.
  if (!done) wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(callback), nullptr);
  return false;
}

std::string Connection::failure() const {
  const int code = wl_display_get_error(display_);
  if (code == 0) return "no answer before the deadline";
  if (code == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t protocol_code = wl_display_get_protocol_error(display_, &interface, &id);
    return std::string("protocol error ") + std::to_string(protocol_code) + " on " +
           (interface != nullptr ? interface->name : "an object");
  }
  return std::string("connection lost: ") + std::strerror(code);
}

Result<SharedConnection> SharedConnection::lease() {
  // Never destroyed: a thread still querying while the process exits never sees it torn down.
  static auto* mutex = new std::mutex;
  static auto* slot = new std::unique_ptr<Connection>;
  std::unique_lock lock(*mutex);
  if (*slot && wl_display_get_error((*slot)->display()) != 0) slot->reset();
  if (!*slot) {
    auto opened = Connection::open();
    if (!opened) return fail(opened.error());
    *slot = std::move(*opened);
  }
  return SharedConnection(std::move(lock), slot);
}

}  // namespace common::wayland
