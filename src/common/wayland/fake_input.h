#pragma once
// KWin's fake input (org_kde_kwin_fake_input): key events by evdev code that KWin types as if
// they came from a keyboard of the seat, through its own keymap, modifier state and active
// layout (which it tells: kwin_layouts.h). KWin offers the interface only to a program a desktop
// file names (Exec= its absolute path, X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input) in the
// data directories it reads.

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/wayland/connection.h"
#include "common/wayland/key_device.h"
#include "common/wayland/keymap.h"

struct org_kde_kwin_fake_input;

namespace common::wayland {

inline constexpr std::string_view kFakeInput = "org_kde_kwin_fake_input";

// Why KWin gives this program no fake input, and what would change that.
std::string fake_input_not_granted_error();

class FakeInputKeyboard final : public DesktopLayoutDevice {
 public:
  // Opens a connection of its own and introduces itself as `application` (KWin may show the
  // name when it asks the user). An error when KWin does not offer the interface to us or
  // offers a version without keys.
  static Result<std::unique_ptr<FakeInputKeyboard>> create(std::string_view application);
  // Releases the keys still down.
  ~FakeInputKeyboard() override;
  FakeInputKeyboard(const FakeInputKeyboard&) = delete;
  FakeInputKeyboard& operator=(const FakeInputKeyboard&) = delete;

  bool send_key(xkb_keycode_t keycode, bool down) override;
  bool sync() override;
  // False also once KWin changed its list of layouts.
  bool alive() override;

 private:
  FakeInputKeyboard() = default;

  std::unique_ptr<Connection> connection_;
  org_kde_kwin_fake_input* fake_input_ = nullptr;
};

}  // namespace common::wayland
