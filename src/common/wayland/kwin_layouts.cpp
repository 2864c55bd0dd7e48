#include "common/wayland/kwin_layouts.h"

#include <chrono>

namespace common::wayland {
namespace {

constexpr const char* kService = "org.kde.keyboard";
constexpr const char* kPath = "/Layouts";
constexpr const char* kInterface = "org.kde.KeyboardLayouts";
constexpr const char* kListChanged = "layoutListChanged";

constexpr const char* kListChangedError =
    "KWin's list of keyboard layouts changed after the seat's keymap was read";

// KWin answers on its main thread, between frames; a key waits for the answer.
constexpr std::chrono::seconds kCallTimeout{1};

std::string not_told(const std::string& why) {
  return "KWin did not tell which of its keyboard layouts is active: " + why;
}

}  // namespace

std::unique_ptr<KwinLayouts> KwinLayouts::connect() {
  std::unique_ptr<KwinLayouts> layouts(new KwinLayouts);
  auto bus = dbus::Connection::open_session(dbus::deadline_in(kCallTimeout));
  if (!bus) {
    layouts->no_bus_ = not_told(bus.error());
    return layouts;
  }
  // Only KWin's own signals: the bus matches the sender against the name's owner.
  const dbus::MatchRule changes{kService, kPath, kInterface, kListChanged};
  if (auto error = (*bus)->add_match(changes, dbus::deadline_in(kCallTimeout))) {
    layouts->no_bus_ = not_told(*error);
    return layouts;
  }
  layouts->bus_ = std::move(*bus);
  layouts->kwin_ = layouts->owner_of_service();
  return layouts;
}

Result<xkb_layout_index_t> KwinLayouts::active_layout(const Keymap& keymap) {
  if (!bus_) return fail(no_bus_);
  if (list_changed_) return fail(kListChangedError);
  if (auto error = check_layout_count(keymap)) return fail(*error);
  auto answer = ask("getLayout");
  // Signals sent before the answer have arrived with it.
  read_list_changes();
  if (list_changed_) return fail(kListChangedError);
  if (!answer) return fail(not_told(answer.error()));
  kwin_ = answer->sender();
  auto index = answer->arguments().uint32();
  if (!index) return fail(not_told("getLayout answered " + index.error()));
  return *index;
}

bool KwinLayouts::layouts_unchanged() {
  if (bus_) read_list_changes();
  return !list_changed_;
}

Result<dbus::Message> KwinLayouts::ask(std::string_view method) {
  auto call = dbus::Message::method_call(kService, kPath, kInterface, method);
  if (!call) return fail(call.error());
  call->set_no_auto_start();
  return bus_->call(*call, dbus::deadline_in(kCallTimeout));
}

// KWin numbers the layouts of its own keymap: a list of another length than ours means that
// our keymap is not that one. Checked once: the keymap stays, and a new list is a change seen.
MaybeError KwinLayouts::check_layout_count(const Keymap& keymap) {
  if (count_checked_) return count_mismatch_;
  auto answer = ask("getLayoutsList");
  if (!answer) return not_told(answer.error());
  kwin_ = answer->sender();
  auto listed = answer->arguments().structs();
  if (!listed) return not_told("getLayoutsList answered " + listed.error());
  count_checked_ = true;
  const xkb_layout_index_t in_keymap = xkb_keymap_num_layouts(keymap.keymap());
  if (listed->size() != in_keymap) {
    count_mismatch_ = "KWin lists " + std::to_string(listed->size()) +
                      " keyboard layouts, and the seat's keymap has " + std::to_string(in_keymap);
  }
  return count_mismatch_;
}

std::string KwinLayouts::owner_of_service() {
  auto call =
      dbus::Message::method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "GetNameOwner", {std::string(kService)});
  if (!call) return {};
  auto answer = bus_->call(*call, dbus::deadline_in(kCallTimeout));
  if (!answer) return {};
  auto name = answer->arguments().string();
  return name ? *name : std::string();
}

// Any client of the bus may send a signal straight to us: only KWin's count.
void KwinLayouts::read_list_changes() {
  for (;;) {
    auto message = bus_->next_message(dbus::deadline_in(std::chrono::milliseconds(0)));
    if (!message || !message->has_value()) return;
    const dbus::Message& signal = **message;
    if (signal.is_signal(kInterface, kListChanged) && signal.path() == kPath && !kwin_.empty() &&
        signal.sender() == kwin_) {
      list_changed_ = true;
    }
  }
}

}  // namespace common::wayland
