#pragma once
// A keyboard of our own on the seat (zwp_virtual_keyboard_v1). It uploads the user's keymap,
// presses real keys, modifier keys included, and after every key tells the compositor the
// modifier state an xkb_state computes from those keys, as a physical keyboard's compositor
// side would: toolkits such as GTK ignore a Control+V whose Control is only a modifier flag.

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

#include "common/result.h"
#include "common/wayland/connection.h"
#include "common/wayland/key_device.h"
#include "common/wayland/keymap.h"

struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace common::wayland {

class VirtualKeyboard final : public KeyDevice {
 public:
  // Opens a connection of its own; kNoVirtualKeyboardError when the compositor offers no
  // virtual keyboards, else why it failed.
  static Result<std::unique_ptr<VirtualKeyboard>> create();
  // Releases the keys still down, then removes the keyboard from the seat.
  ~VirtualKeyboard() override;
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

  const Keymap& keymap() const override { return *keymap_; }
  Result<xkb_layout_index_t> current_layout() override;
  bool switches_layouts() const override { return true; }
  Connection& connection() { return *connection_; }

  // One key event, followed by the resulting modifier state. False when the connection broke.
  bool send_key(xkb_keycode_t keycode, bool down) override;
  // The layout travels as the modifiers' group.
  bool lock_layout(xkb_layout_index_t layout) override;
  bool sync() override;
  // False once the connection broke (the compositor went away or refused us).
  bool alive() override;

 private:
  VirtualKeyboard() = default;
  bool send_modifiers();

  std::unique_ptr<Connection> connection_;
  std::shared_ptr<Keymap> keymap_;
  zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  xkb_state* state_ = nullptr;
};

}  // namespace common::wayland
