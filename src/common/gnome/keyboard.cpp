#include "common/gnome/keyboard.h"

#include <algorithm>
#include <iterator>

#include "common/wayland/connection.h"

namespace common::gnome {
namespace {

// Evdev numbering (what mutter takes) is the xkb keycode minus 8.
constexpr xkb_keycode_t kEvdevOffset = 8;

Result<std::shared_ptr<wayland::Keymap>> seat_keymap() {
  auto connection = wayland::Connection::open();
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
  keyboard->keymap_ = std::move(keymap).value();
  return keyboard;
}

SessionKeyboard::~SessionKeyboard() {
  while (!down_.empty() && send_key(down_.back(), false)) {
  }
}

bool SessionKeyboard::send_key(xkb_keycode_t keycode, bool down) {
  if (keycode < kEvdevOffset || failed_) return false;
  if (session_->notify_keycode(keycode - kEvdevOffset, down)) {
    failed_ = true;  // mutter ended the session or went away: a new one is needed
    return false;
  }
  if (down) {
    down_.push_back(keycode);
  } else if (auto held = std::find(down_.rbegin(), down_.rend(), keycode); held != down_.rend()) {
    down_.erase(std::next(held).base());
  }
  return true;
}

bool SessionKeyboard::sync() {
  return !session_->sync(deadline_in(kCallTimeout));
}

bool SessionKeyboard::alive() const {
  return !failed_ && session_->alive();
}

}  // namespace common::gnome
