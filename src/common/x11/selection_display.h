#pragma once
// Connections used for selection work. Each one belongs to a single thread at a time. Protocol
// errors on them (a requestor window that vanished mid-transfer, say) are expected and must
// not end the process, and a lost server connection must end only the work on it.

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace common::x11::selection {

using SteadyClock = std::chrono::steady_clock;
using Deadline = SteadyClock::time_point;

inline Deadline deadline_in(std::chrono::milliseconds span) {
  return SteadyClock::now() + span;
}

class Connection {
 public:
  // Opens the display named by DISPLAY; nothing when it cannot be opened.
  static std::optional<Connection> open();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  Display* display() const { return display_; }
  // False once the server connection was lost; every later call on it is pointless.
  bool alive() const;
  Atom atom(const char* name) const;
  std::string atom_name(Atom atom) const;

 private:
  explicit Connection(Display* display);
  Display* display_ = nullptr;
};

// Handles queued events until one satisfies `wanted` (copied into `event`) or the deadline
// passes (false). Events that do not match go to `other` when given, else are dropped.
bool wait_for_event(Display* display, XEvent& event, Deadline deadline,
                    const std::function<bool(const XEvent&)>& wanted,
                    const std::function<void(const XEvent&)>& other = {});

// Blocks until the connection has an event to read or the deadline passes, whichever first.
void wait_readable(Display* display, Deadline deadline, int wake_fd = -1);

// A server timestamp for `window` (which must select PropertyChangeMask): appends nothing to a
// property of its own and takes the time of the resulting PropertyNotify. Nothing on timeout.
std::optional<Time> server_time(Display* display, Window window, Atom property, Deadline deadline,
                                const std::function<void(const XEvent&)>& other = {});

}  // namespace common::x11::selection
