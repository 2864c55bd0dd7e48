#pragma once
// Opening X display connections and catching X protocol errors.
//
// Xlib's default error handler ends the process, which is wrong for programs whose windows
// of interest belong to other clients and may vanish at any moment. Every connection opened
// here shares one process-wide handler that records errors for the thread that asked
// (ErrorTrap) and ignores the rest.

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace common::x11 {

struct DisplayCloser {
  void operator()(Display* display) const noexcept;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Opens the display named by $DISPLAY. On failure returns null and stores a readable reason
// in *error (which names the display, or says that DISPLAY is not set).
DisplayPtr open_display(std::string* error);

// Collects the X errors that requests on `display` made by this thread cause while the trap
// lives. Traps may nest; the innermost one for the thread receives the errors.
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

}  // namespace common::x11
