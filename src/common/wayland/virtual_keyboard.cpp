#include "common/wayland/virtual_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-protocols/virtual-keyboard-unstable-v1-client.h>

#include <ctime>

#include "common/unique_fd.h"

namespace common::wayland {
namespace {

std::uint32_t now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}

// The keymap travels as a sealed-off memory file the compositor maps; no descriptor when it
// cannot be made.
UniqueFd keymap_file(const std::string& text) {
  UniqueFd fd(memfd_create("keymap", MFD_CLOEXEC));
  if (!fd) return fd;
  const std::size_t size = text.size() + 1;
  if (ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return UniqueFd();
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n =
        pwrite(fd.get(), text.c_str() + written, size - written, static_cast<off_t>(written));
    if (n <= 0) return UniqueFd();
    written += static_cast<std::size_t>(n);
  }
  return fd;
}

}  // namespace

Result<std::unique_ptr<VirtualKeyboard>> VirtualKeyboard::create() {
  std::unique_ptr<VirtualKeyboard> keyboard(new VirtualKeyboard);
  auto opened = Connection::open();
  if (!opened) return fail(opened.error());
  keyboard->connection_ = std::move(*opened);
  Connection& connection = *keyboard->connection_;
  keyboard->manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
      connection.bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
  if (keyboard->manager_ == nullptr) return fail(std::string(kNoVirtualKeyboardError));
  if (connection.seat() == nullptr) return fail("the Wayland compositor has no seat to type on");
  auto keymap = Keymap::for_seat(connection);
  if (!keymap) return fail(keymap.error());
  keyboard->keymap_ = std::move(*keymap);
  keyboard->state_ = xkb_state_new(keyboard->keymap_->keymap());
  if (keyboard->state_ == nullptr) return fail("cannot start xkbcommon");
  keyboard->keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard->manager_,
                                                                                connection.seat());
  {
    // The request carries a duplicate of the descriptor; ours closes once it is queued.
    const UniqueFd fd = keymap_file(keyboard->keymap_->text());
    if (!fd) return fail("cannot pass the keyboard layout to the compositor");
    zwp_virtual_keyboard_v1_keymap(
        keyboard->keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd.get(),
        static_cast<std::uint32_t>(keyboard->keymap_->text().size() + 1));
  }
  // A compositor that refuses us says so with a protocol error on this round trip.
  if (!connection.roundtrip(deadline_in(std::chrono::seconds(2)))) {
    return fail("the Wayland compositor refused a virtual keyboard: " + connection.failure());
  }
  return keyboard;
}

VirtualKeyboard::~VirtualKeyboard() {
  if (keyboard_ != nullptr) {
    release_held_keys();
    zwp_virtual_keyboard_v1_destroy(keyboard_);
  }
  if (manager_ != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
  if (connection_) connection_->roundtrip(deadline_in(std::chrono::seconds(1)));
  if (state_ != nullptr) xkb_state_unref(state_);
}

Result<xkb_layout_index_t> VirtualKeyboard::current_layout() {
  return xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE);
}

bool VirtualKeyboard::send_key(xkb_keycode_t keycode, bool down) {
  zwp_virtual_keyboard_v1_key(
      keyboard_, now_ms(), keycode - kEvdevOffset,
      down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  xkb_state_update_key(state_, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
  note_key(keycode, down);
  return send_modifiers();
}

bool VirtualKeyboard::lock_layout(xkb_layout_index_t layout) {
  xkb_state_update_mask(state_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED), 0, 0, layout);
  return send_modifiers();
}

bool VirtualKeyboard::send_modifiers() {
  zwp_virtual_keyboard_v1_modifiers(keyboard_,
                                    xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                    xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                    xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                    xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_LOCKED));
  return connection_->flush();
}

bool VirtualKeyboard::alive() {
  return wl_display_get_error(connection_->display()) == 0;
}

bool VirtualKeyboard::sync() {
  return connection_->roundtrip(deadline_in(std::chrono::seconds(2)));
}

}  // namespace common::wayland
