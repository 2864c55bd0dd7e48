#include "common/x11/connection.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

namespace common::x11 {

int handle_x_error(Display* display, XErrorEvent* event);

namespace {

thread_local ErrorTrap* current_trap = nullptr;

// Connections whose server went away. Never destroyed: a serving thread may still ask while
// the process exits.
std::mutex lost_mutex;
std::set<Display*>& lost_displays() {
  static auto* displays = new std::set<Display*>;
  return *displays;
}

// Xlib calls this instead of exiting the process when a server connection breaks, on the thread
// whose call met the break. Xlib then leaves the display locked to that thread for good (a
// call from any other thread would wait forever) and unlocks its internal lock once too often
// as that call returns (see tests/tsan.supp). Both are harmless only because a lost connection
// never changes threads: the thread that met the loss stops using it, or closes it itself.
void mark_connection_lost(Display* display, void*) {
  std::lock_guard lock(lost_mutex);
  lost_displays().insert(display);
}

// Returning lets Xlib go on to the connection's exit handler (mark_connection_lost).
int handle_io_error(Display*) {
  return 0;
}

void install_handlers_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Connections are used from several threads (one each); Xlib's own globals need this, and
    // it must come before the first display is opened.
    XInitThreads();
    XSetErrorHandler(handle_x_error);
    XSetIOErrorHandler(handle_io_error);
  });
}

int milliseconds_until(Deadline deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count() + 1, 0, 60'000));
}

}  // namespace

// Xlib calls this on the thread that read the error off the connection, which is the thread
// using the connection: connections are never shared between threads at once.
int handle_x_error(Display* display, XErrorEvent* event) {
  for (ErrorTrap* trap = current_trap; trap != nullptr; trap = trap->outer_) {
    if (trap->display_ != display) continue;
    if (trap->first_error_ == 0) trap->first_error_ = event->error_code;
    break;
  }
  return 0;
}

Result<Connection> Connection::open() {
  install_handlers_once();
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    return fail("cannot open the X display: DISPLAY is not set");
  }
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return fail(std::string("cannot open the X display \"") + name + "\"");
  XSetIOErrorExitHandler(display, mark_connection_lost, nullptr);
  return Connection(display);
}

Connection::Connection(Connection&& other) noexcept
    : display_(std::exchange(other.display_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  Connection old(std::move(*this));
  display_ = std::exchange(other.display_, nullptr);
  return *this;
}

Connection::~Connection() {
  if (display_ == nullptr) return;
  XCloseDisplay(display_);
  // The pointer may be reused by a later XOpenDisplay: forget it only after closing.
  std::lock_guard lock(lost_mutex);
  lost_displays().erase(display_);
}

bool Connection::alive() const {
  return !connection_lost(display_);
}

bool connection_lost(Display* display) {
  std::lock_guard lock(lost_mutex);
  return lost_displays().count(display) != 0;
}

Atom Connection::atom(std::string_view name) const {
  return XInternAtom(display_, std::string(name).c_str(), False);
}

std::string Connection::atom_name(Atom atom) const {
  if (atom == None) return {};
  ErrorTrap trap(display_);
  char* name = XGetAtomName(display_, atom);
  if (name == nullptr) return {};
  std::string result(name);
  XFree(name);
  return result;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(current_trap) {
  current_trap = this;
}

ErrorTrap::~ErrorTrap() {
  current_trap = outer_;
}

bool ErrorTrap::sync_ok() {
  XSync(display_, False);
  return first_error_ == 0;
}

void wait_readable(Display* display, Deadline deadline, int wake_fd) {
  XFlush(display);
  if (XPending(display) > 0) return;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
  poll(fds, wake_fd >= 0 ? 2 : 1, milliseconds_until(deadline));
}

bool wait_for_event(Display* display, XEvent& event, Deadline deadline,
                    const std::function<bool(const XEvent&)>& wanted,
                    const std::function<void(const XEvent&)>& other) {
  for (;;) {
    // The deadline is looked at before every event: a peer that keeps the queue full (an owner
    // pouring out chunks) must not be able to extend it.
    while (XPending(display) > 0) {
      if (SteadyClock::now() >= deadline) return false;
      XNextEvent(display, &event);
      if (wanted(event)) return true;
      if (other) other(event);
    }
    if (SteadyClock::now() >= deadline) return false;
    wait_readable(display, deadline);
    if (connection_lost(display)) return false;
  }
}

}  // namespace common::x11
