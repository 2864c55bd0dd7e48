#include "common/wayland/key_device.h"

#include <algorithm>
#include <iterator>
#include <string>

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

Result<xkb_layout_index_t> DesktopLayoutDevice::current_layout() {
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap_->keymap());
  if (layouts <= 1) return 0;
  if (!source_) return fail(kLayoutNotTold);
  auto layout = source_->active_layout(*keymap_);
  if (layout && *layout >= layouts) {
    return fail("the desktop names layout " + std::to_string(*layout) +
                " (counting from 0) as active, and the seat's keymap has " +
                std::to_string(layouts));
  }
  return layout;
}

}  // namespace common::wayland
