#include "quillpick/platform/x11/connection.h"

#include "common/x11/xtest.h"

namespace quillpick::x11 {

Display* LazyDisplay::get() {
  if (!connection_) {
    auto opened = common::x11::Connection::open();
    if (!opened) {
      error_ = opened.error();
      return nullptr;
    }
    connection_.emplace(std::move(opened).value());
  }
  return connection_->display();
}

bool LazyDisplay::has_xtest() {
  Display* display = get();
  if (display == nullptr) return false;
  if (xtest_ < 0) xtest_ = common::x11::has_xtest(display) ? 1 : 0;
  return xtest_ == 1;
}

}  // namespace quillpick::x11
