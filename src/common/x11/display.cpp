#include "common/x11/display.h"

#include <cstdlib>
#include <mutex>

namespace common::x11 {

int handle_x_error(Display* display, XErrorEvent* event);

namespace {

thread_local ErrorTrap* current_trap = nullptr;

void install_error_handler_once() {
  static std::once_flag once;
  std::call_once(once, [] { XSetErrorHandler(handle_x_error); });
}

}  // namespace

// Xlib calls this on the thread that read the error off the connection, which is the thread
// that owns the connection: connections are never shared between threads here.
int handle_x_error(Display* display, XErrorEvent* event) {
  for (ErrorTrap* trap = current_trap; trap != nullptr; trap = trap->outer_) {
    if (trap->display_ != display) continue;
    if (trap->first_error_ == 0) trap->first_error_ = event->error_code;
    break;
  }
  return 0;
}

void DisplayCloser::operator()(Display* display) const noexcept {
  if (display != nullptr) XCloseDisplay(display);
}

DisplayPtr open_display(std::string* error) {
  install_error_handler_once();
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    if (error != nullptr) *error = "cannot open the X display: DISPLAY is not set";
    return nullptr;
  }
  DisplayPtr display(XOpenDisplay(name));
  if (!display && error != nullptr) {
    *error = std::string("cannot open the X display \"") + name + "\"";
  }
  return display;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(current_trap) {
  install_error_handler_once();
  current_trap = this;
}

ErrorTrap::~ErrorTrap() {
  current_trap = outer_;
}

bool ErrorTrap::sync_ok() {
  XSync(display_, False);
  return first_error_ == 0;
}

}  // namespace common::x11
