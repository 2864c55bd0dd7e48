#include "common/wayland/key_device.h"

#include <algorithm>
#include <iterator>

namespace common::wayland {

void KeyDevice::note_key(xkb_keycode_t keycode, bool down) {
  if (down) {
    down_.push_back(keycode);
  } else if (auto held = std::find(down_.rbegin(), down_.rend(), keycode); held != down_.rend()) {
    down_.erase(std::next(held).base());
  }
}

void KeyDevice::release_held_keys() {
  // A release that was sent has been noted, and so leaves the list.
  while (!down_.empty()) {
    if (!send_key(down_.back(), false)) return;
  }
}

}  // namespace common::wayland
