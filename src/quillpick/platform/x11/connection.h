#pragma once
// The one display connection of the main thread, opened on first use so that commands that
// never need it do not pay for it.

#include <X11/Xlib.h>

#include <string>

#include <optional>

#include "common/x11/connection.h"

namespace quillpick::x11 {

class LazyDisplay {
 public:
  // The connection, or null when no display can be opened (tried again on the next call).
  Display* get();
  // Why the last attempt failed.
  const std::string& error() const { return error_; }
  // Whether the server accepts synthesized input (XTest), asked once per connection.
  bool has_xtest();

 private:
  std::optional<common::x11::Connection> connection_;
  std::string error_;
  int xtest_ = -1;
};

}  // namespace quillpick::x11
