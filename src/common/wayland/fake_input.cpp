#include "common/wayland/fake_input.h"

#include <wayland-client.h>
#include <wayland-protocols/fake-input-client.h>

#include <string>

#include "common/process.h"
#include "common/wayland/kwin_layouts.h"

namespace common::wayland {
namespace {

// keyboard_key came with version 4.
constexpr std::uint32_t kKeysSince = 4;

std::uint32_t offered_version(const Connection& connection) {
  for (const Global& global : connection.globals()) {
    if (global.interface == kFakeInput) return global.version;
  }
  return 0;
}

}  // namespace

Result<std::unique_ptr<FakeInputKeyboard>> FakeInputKeyboard::create(std::string_view application) {
  std::unique_ptr<FakeInputKeyboard> keyboard(new FakeInputKeyboard);
  auto opened = Connection::open();
  if (!opened) return fail(opened.error());
  keyboard->connection_ = std::move(*opened);
  Connection& connection = *keyboard->connection_;
  const std::uint32_t version = offered_version(connection);
  if (version == 0) return fail(fake_input_not_granted_error());
  if (version < kKeysSince) {
    return fail("this KWin's fake input (org_kde_kwin_fake_input version " +
                std::to_string(version) + ") types no keys; version 4 does");
  }
  keyboard->fake_input_ = static_cast<org_kde_kwin_fake_input*>(
      connection.bind(&org_kde_kwin_fake_input_interface, kKeysSince));
  auto layouts = KwinLayouts::connect();
  auto keymap = Keymap::for_seat(connection);
  if (!keymap) return fail(keymap.error());
  keyboard->set_keymap(std::move(*keymap));
  keyboard->set_layout_source(std::move(layouts));
  const std::string name(application);
  org_kde_kwin_fake_input_authenticate(keyboard->fake_input_, name.c_str(),
                                       "types the keys and pastes its host application asks for");
  if (!connection.roundtrip(deadline_in(std::chrono::seconds(2)))) {
    return fail("KWin refused its fake input: " + connection.failure());
  }
  return keyboard;
}

std::string fake_input_not_granted_error() {
  std::string program = executable_path();
  if (program.empty()) program = "this program's absolute path";
  return "KWin offers its fake input (org_kde_kwin_fake_input) only to programs that a desktop "
         "file names (Exec=" +
         program + ", X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input), and none names this one";
}

FakeInputKeyboard::~FakeInputKeyboard() {
  if (fake_input_ == nullptr) return;
  release_held_keys();
  org_kde_kwin_fake_input_destroy(fake_input_);
  connection_->roundtrip(deadline_in(std::chrono::seconds(1)));
}

bool FakeInputKeyboard::send_key(xkb_keycode_t keycode, bool down) {
  org_kde_kwin_fake_input_keyboard_key(
      fake_input_, keycode - kEvdevOffset,
      down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  note_key(keycode, down);
  return connection_->flush();
}

bool FakeInputKeyboard::sync() {
  return connection_->roundtrip(deadline_in(std::chrono::seconds(2)));
}

bool FakeInputKeyboard::alive() {
  return wl_display_get_error(connection_->display()) == 0 && keymap_current();
}

}  // namespace common::wayland
