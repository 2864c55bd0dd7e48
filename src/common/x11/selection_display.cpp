#include "common/x11/selection_display.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>

namespace common::x11::selection {
namespace {

// Protocol errors on our connections are tolerated; errors on anybody else's connections go
// to whatever handler was installed before ours.
std::mutex tolerant_mutex;
// Never destroyed: the serving thread may still meet an error while the process exits.
std::set<Display*>& tolerant_displays() {
  static auto* displays = new std::set<Display*>;
  return *displays;
}
XErrorHandler previous_error_handler = nullptr;

int tolerate_error(Display* display, XErrorEvent* error) {
  {
    std::lock_guard lock(tolerant_mutex);
    if (tolerant_displays().count(display) != 0) return 0;
  }
  return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

void install_error_handler_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Connections are used from several threads (one each); Xlib's own globals need this.
    XInitThreads();
    previous_error_handler = XSetErrorHandler(tolerate_error);
  });
}

// Xlib calls this instead of exiting the process when the server connection breaks.
std::mutex lost_mutex;
std::set<Display*>& lost_displays() {
  static auto* displays = new std::set<Display*>;
  return *displays;
}
void mark_connection_lost(Display* display, void*) {
  std::lock_guard lock(lost_mutex);
  lost_displays().insert(display);
}

int milliseconds_until(Deadline deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count() + 1, 0, 60'000));
}

}  // namespace

std::optional<Connection> Connection::open() {
  install_error_handler_once();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  {
    std::lock_guard lock(tolerant_mutex);
    tolerant_displays().insert(display);
  }
  XSetIOErrorExitHandler(display, mark_connection_lost, nullptr);
  return Connection(display);
}

Connection::Connection(Display* display) : display_(display) {}

Connection::Connection(Connection&& other) noexcept
    : display_(std::exchange(other.display_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    this->~Connection();
    display_ = std::exchange(other.display_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  if (display_ == nullptr) return;
  XCloseDisplay(display_);
  // The pointer may be reused by a later XOpenDisplay: forget it only after closing.
  std::scoped_lock lock(tolerant_mutex, lost_mutex);
  tolerant_displays().erase(display_);
  lost_displays().erase(display_);
}

bool Connection::alive() const {
  std::lock_guard lock(lost_mutex);
  return lost_displays().count(display_) == 0;
}

Atom Connection::atom(const char* name) const {
  return XInternAtom(display_, name, False);
}

std::string Connection::atom_name(Atom atom) const {
  if (atom == None) return {};
  char* name = XGetAtomName(display_, atom);
  if (name == nullptr) return {};
  std::string result(name);
  XFree(name);
  return result;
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
    while (XPending(display) > 0) {
      XNextEvent(display, &event);
      if (wanted(event)) return true;
      if (other) other(event);
    }
    if (SteadyClock::now() >= deadline) return false;
    wait_readable(display, deadline);
    std::lock_guard lock(lost_mutex);
    if (lost_displays().count(display) != 0) return false;
  }
}

std::optional<Time> server_time(Display* display, Window window, Atom property, Deadline deadline,
                                const std::function<void(const XEvent&)>& other) {
  unsigned char nothing = 0;
  XChangeProperty(display, window, property, XA_INTEGER, 8, PropModeAppend, &nothing, 0);
  XEvent event;
  auto is_stamp = [&](const XEvent& e) {
    return e.type == PropertyNotify && e.xproperty.window == window &&
           e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
  };
  if (!wait_for_event(display, event, deadline, is_stamp, other)) return std::nullopt;
  return event.xproperty.time;
}

}  // namespace common::x11::selection
