#pragma once
// Which of the seat's keyboard layouts KWin types keys in: KWin's own interface on the session
// bus (org.kde.keyboard, /Layouts, org.kde.KeyboardLayouts), whose getLayout() numbers the
// layouts as the keymap KWin hands its clients (wl_keyboard.keymap) does.

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/linux/dbus.h"
#include "common/result.h"
#include "common/wayland/key_device.h"
#include "common/wayland/keymap.h"

namespace common::wayland {

class KwinLayouts final : public LayoutSource {
 public:
  // Follows KWin's changes of its list of layouts from now on: made before the keymap is read,
  // no change after it goes unseen. Never fails; what went wrong, active_layout answers.
  static std::unique_ptr<KwinLayouts> connect();

  // One bounded call to KWin per answer. The first also checks that KWin lists as many layouts
  // as `keymap` has; one that does not stays unknown.
  Result<xkb_layout_index_t> active_layout(const Keymap& keymap) override;
  bool layouts_unchanged() override;

 private:
  KwinLayouts() = default;
  Result<dbus::Message> ask(std::string_view method);
  MaybeError check_layout_count(const Keymap& keymap);
  // KWin's unique name on the bus; empty when the service has no owner.
  std::string owner_of_service();
  // Notes a change of the list among the signals that came so far; waits for nothing.
  void read_list_changes();

  std::unique_ptr<dbus::Connection> bus_;
  std::string kwin_;    // whose signals count
  std::string no_bus_;  // why there is no bus_
  bool count_checked_ = false;
  std::optional<std::string> count_mismatch_;
  bool list_changed_ = false;
};

}  // namespace common::wayland
