#include "common/gnome/keyboard.h"

#include "common/wayland/connection.h"

namespace common::gnome {
namespace {

Result<std::shared_ptr<wayland::Keymap>> seat_keymap() {
  auto connection = wayland::SharedConnection::lease();
  if (!connection) return wayland::Keymap::from_environment();
  return wayland::Keymap::for_seat(**connection);
}

}  // namespace

Result<std::unique_ptr<SessionKeyboard>> SessionKeyboard::create() {
  auto session = RemoteDesktopSession::open(RemoteDesktopSession::Use::Keyboard);
  if (!session) return fail(session.error());
  auto keymap = seat_keymap();
  if (!keymap) return fail(keymap.error());
  std::unique_ptr<SessionKeyboard> keyboard(new SessionKeyboard);
  keyboard->session_ = std::move(session).value();
  keyboard->set_keymap(std::move(keymap).value());
  return keyboard;
}

SessionKeyboard::~SessionKeyboard() {
  if (session_) release_held_keys();
}

bool SessionKeyboard::send_key(xkb_keycode_t keycode, bool down) {
  if (keycode < wayland::kEvdevOffset || failed_) return false;
  if (session_->notify_keycode(keycode - wayland::kEvdevOffset, down)) {
    failed_ = true;  // mutter ended the session or went away: a new one is needed
    return false;
  }
  note_key(keycode, down);
  return true;
}

bool SessionKeyboard::sync() {
  return !session_->sync(deadline_in(kCallTimeout));
}

bool SessionKeyboard::alive() {
  return !failed_ && session_->alive();
}

}  // namespace common::gnome
