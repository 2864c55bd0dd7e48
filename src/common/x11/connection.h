#pragma once
// The one kind of X display connection in the process, and how X errors on it are handled.
//
// Every connection is opened through Connection::open, which installs the process's error
// handlers (and Xlib's thread support) once, before the first display is opened:
// - Protocol errors never end the process: windows of interest belong to other clients and may
//   vanish at any moment. An ErrorTrap collects the errors its thread's requests cause; errors
//   nobody traps are ignored.
// - A lost server connection ends only the work on that connection: alive() turns false and
//   waits on it return.
// Each connection is used by one thread at a time.

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "common/deadline.h"
#include "common/result.h"

namespace common::x11 {

using SteadyClock = std::chrono::steady_clock;
using common::Deadline;
using common::deadline_in;

class Connection {
 public:
  // Opens the display named by $DISPLAY; the error text names the display, or says that
  // DISPLAY is not set.
  static Result<Connection> open();

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  Display* display() const { return display_; }
  // False once the server connection was lost; every later request on it is pointless.
  bool alive() const;
  Atom atom(std::string_view name) const;
  // Empty for None or an atom the server does not know.
  std::string atom_name(Atom atom) const;

 private:
  explicit Connection(Display* display) : display_(display) {}
  Display* display_ = nullptr;
};

// True once the connection of `display` was lost.
bool connection_lost(Display* display);

// Collects the X errors that requests on `display` made by this thread cause while the trap
// lives. Traps may nest; the innermost one for the display receives the errors.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits until the server has handled every request sent so far; true when none failed.
  bool sync_ok();
  // The error code of the first failed request (0 when none).
  int first_error() const { return first_error_; }

 private:
  friend int handle_x_error(Display*, XErrorEvent*);
  Display* display_;
  ErrorTrap* outer_;
  int first_error_ = 0;
};

// Blocks until the connection has an event to read, `wake_fd` is readable, or the deadline
// passes, whichever first.
void wait_readable(Display* display, Deadline deadline, int wake_fd = -1);

// Handles queued events until one satisfies `wanted` (copied into `event`) or the deadline
// passes (checked before every event, queued ones included) or the connection is lost (false).
// Events that do not match go to `other` when given, else are dropped.
bool wait_for_event(Display* display, XEvent& event, Deadline deadline,
                    const std::function<bool(const XEvent&)>& wanted,
                    const std::function<void(const XEvent&)>& other = {});

}  // namespace common::x11
