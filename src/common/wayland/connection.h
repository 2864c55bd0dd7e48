#pragma once
// One client connection to the Wayland compositor named by WAYLAND_DISPLAY: the globals it
// announces (the capability probe), the first seat bound at once, and waits that always end
// at a deadline. A connection belongs to one thread at a time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/deadline.h"
#include "common/result.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_interface;

namespace common::wayland {

using common::Deadline;
using common::deadline_in;

// Interface names of the protocols the programs rely on, as error texts name them.
inline constexpr std::string_view kVirtualKeyboardManager = "zwp_virtual_keyboard_manager_v1";
inline constexpr std::string_view kExtDataControlManager = "ext_data_control_manager_v1";
inline constexpr std::string_view kWlrDataControlManager = "zwlr_data_control_manager_v1";
inline constexpr std::string_view kForeignToplevelManager = "zwlr_foreign_toplevel_manager_v1";

// Why a key or paste cannot work on this desktop; the interface name tells an administrator
// what the compositor lacks.
inline constexpr std::string_view kNoVirtualKeyboardError =
    "this Wayland desktop offers no virtual keyboard to applications "
    "(zwp_virtual_keyboard_manager_v1)";
inline constexpr std::string_view kNoDataControlError =
    "this Wayland desktop offers no clipboard access to applications "
    "(ext_data_control_manager_v1 or zwlr_data_control_manager_v1)";

struct Global {
  std::string interface;
  std::uint32_t name = 0;
  std::uint32_t version = 0;
};

class Connection {
 public:
  // Connects to WAYLAND_DISPLAY (a name in XDG_RUNTIME_DIR or an absolute socket path),
  // collects the globals and binds the first seat.
  static Result<std::unique_ptr<Connection>> open(
      Deadline deadline = deadline_in(std::chrono::seconds(2)));
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  wl_display* display() const { return display_; }
  const std::vector<Global>& globals() const { return globals_; }
  bool has_global(std::string_view interface) const;
  // Binds the first global named like `interface` at the lower of its version and
  // `max_version`; nullptr when the compositor has none.
  void* bind(const wl_interface* interface, std::uint32_t max_version);
  // Binds it under another interface name with the same messages (ext vs. wlr data control).
  void* bind_as(std::string_view announced_name, const wl_interface* interface,
                std::uint32_t max_version);
  wl_seat* seat() const { return seat_; }
  bool seat_has_keyboard() const { return (seat_capabilities_ & 2u) != 0; }

  // Sends what is queued, then waits until the compositor has handled it and every event it
  // sent before is dispatched. False on deadline or a broken connection.
  bool roundtrip(Deadline deadline);
  // Dispatches events until `done()` holds; false on deadline or a broken connection.
  bool dispatch_until(const std::function<bool()>& done, Deadline deadline);
  // Sends what is queued; false when the connection is broken.
  bool flush();
  // Why the connection broke (protocol error or lost compositor), for error texts.
  std::string failure() const;

 private:
  Connection() = default;
  bool dispatch_once(Deadline deadline);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  std::uint32_t seat_capabilities_ = 0;
  std::vector<Global> globals_;

  friend struct ConnectionListeners;
};

// The process's one connection for short queries (the globals, the window list), held by one
// thread at a time for as long as a lease lives. A compositor may vet every new connection at
// length (KWin reads the whole executable of each program it grants an interface to: a third
// of a second for a build tree's), so it is made once, and again only after it broke. A query
// destroys the objects it made before it gives the lease back.
class SharedConnection {
 public:
  static Result<SharedConnection> lease();
  Connection& operator*() const { return **slot_; }
  Connection* operator->() const { return slot_->get(); }
  // For a query that failed midway: the next lease connects afresh.
  void discard() { slot_->reset(); }

 private:
  SharedConnection(std::unique_lock<std::mutex> lock, std::unique_ptr<Connection>* slot)
      : lock_(std::move(lock)), slot_(slot) {}
  std::unique_lock<std::mutex> lock_;
  std::unique_ptr<Connection>* slot_;
};

}  // namespace common::wayland
