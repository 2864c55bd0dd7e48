#include "common/wayland/portal_keyboard.h"

#include <unistd.h>

#include <atomic>

#include "common/wayland/connection.h"
#include "common/wayland/kwin_layouts.h"

namespace common::wayland {
namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr std::uint32_t kKeyboardDevice = 1;

// The portal starts with the first call made to it (bus activation) and may start its desktop's
// backend with it: a few seconds on a busy machine.
dbus::Deadline step_deadline() {
  return dbus::deadline_in(std::chrono::seconds(10));
}

// Unique per request of this process, as the portal's handle tokens must be.
std::string token() {
  static std::atomic<unsigned> counter{0};
  return "keys" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

Result<dbus::Dict> request(dbus::Connection& bus, std::string_view method,
                           std::vector<dbus::Argument> arguments, dbus::Dict options) {
  const std::string handle_token = token();
  options["handle_token"] = handle_token;
  arguments.emplace_back(std::move(options));
  auto call =
      dbus::Message::method_call(kPortalService, kPortalPath, kRemoteDesktop, method, arguments);
  if (!call) return fail(call.error());
  return dbus::portal_request(bus, *call, handle_token, step_deadline());
}

}  // namespace

Result<std::unique_ptr<PortalKeyboard>> PortalKeyboard::create() {
  std::unique_ptr<PortalKeyboard> keyboard(new PortalKeyboard);
  {
    // The keymap is the seat's, as the desktop types with it.
    auto connection = SharedConnection::lease();
    if (!connection) return fail(connection.error());
    auto layouts = KwinLayouts::connect();
    auto keymap = Keymap::for_seat(**connection);
    if (!keymap) return fail(keymap.error());
    keyboard->set_keymap(std::move(*keymap));
    keyboard->set_layout_source(std::move(layouts));
  }
  auto bus = dbus::Connection::open_session(dbus::deadline_in(std::chrono::seconds(2)));
  if (!bus) return fail(bus.error());
  keyboard->bus_ = std::move(*bus);
  if (auto error = keyboard->start_session()) return fail("the RemoteDesktop portal: " + *error);
  return keyboard;
}

MaybeError PortalKeyboard::start_session() {
  auto created = request(*bus_, "CreateSession", {}, {{"session_handle_token", token()}});
  if (!created) return created.error();
  const auto* handle = dbus::find<std::string>(*created, "session_handle");
  if (handle == nullptr) return "CreateSession answered no session";
  session_ = *handle;
  const dbus::ObjectPath session{session_};
  auto selected = request(*bus_, "SelectDevices", {session}, {{"types", kKeyboardDevice}});
  if (!selected) return selected.error();
  auto started = request(*bus_, "Start", {session, std::string()}, {});
  if (!started) return started.error();
  const auto* devices = dbus::find<std::uint32_t>(*started, "devices");
  if (devices == nullptr || (*devices & kKeyboardDevice) == 0) {
    return "the session was started without the keyboard";
  }
  return std::nullopt;
}

PortalKeyboard::~PortalKeyboard() {
  if (session_open()) release_held_keys();
}

bool PortalKeyboard::send_key(xkb_keycode_t keycode, bool down) {
  auto call = dbus::Message::method_call(
      kPortalService, kPortalPath, kRemoteDesktop, "NotifyKeyboardKeycode",
      {dbus::ObjectPath{session_}, dbus::Dict{}, static_cast<std::int32_t>(keycode - kEvdevOffset),
       std::uint32_t{down ? 1u : 0u}});
  if (!call || !bus_->call(*call, dbus::deadline_in(std::chrono::seconds(2)))) {
    refused_ = true;
    return false;
  }
  note_key(keycode, down);
  return true;
}

bool PortalKeyboard::alive() {
  return session_open() && keymap_current();
}

}  // namespace common::wayland
