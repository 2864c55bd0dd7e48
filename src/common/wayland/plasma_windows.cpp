#include "common/wayland/plasma_windows.h"

#include <wayland-client.h>
#include <wayland-protocols/plasma-window-management-client.h>

#include <list>
#include <string>

namespace common::wayland {
namespace {

struct Window {
  org_kde_plasma_window* proxy = nullptr;
  Toplevel toplevel;
  bool unmapped = false;
};

struct Listing {
  org_kde_plasma_window_management* manager = nullptr;
  std::list<Window> windows;
};

void on_title(void* data, org_kde_plasma_window*, const char* title) {
  static_cast<Window*>(data)->toplevel.title = title;
}
void on_app_id(void* data, org_kde_plasma_window*, const char* app_id) {
  static_cast<Window*>(data)->toplevel.app_id = app_id;
}
void on_state(void* data, org_kde_plasma_window*, std::uint32_t flags) {
  static_cast<Window*>(data)->toplevel.activated =
      (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) != 0;
}
void on_pid(void* data, org_kde_plasma_window*, std::uint32_t pid) {
  static_cast<Window*>(data)->toplevel.pid = static_cast<int>(pid);
}
void on_unmapped(void* data, org_kde_plasma_window*) {
  static_cast<Window*>(data)->unmapped = true;
}
void on_int(void*, org_kde_plasma_window*, std::int32_t) {}
void on_text(void*, org_kde_plasma_window*, const char*) {}
void on_texts(void*, org_kde_plasma_window*, const char*, const char*) {}
void on_nothing(void*, org_kde_plasma_window*) {}
void on_parent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
void on_geometry(void*, org_kde_plasma_window*, std::int32_t, std::int32_t, std::uint32_t,
                 std::uint32_t) {}

constexpr org_kde_plasma_window_listener kWindowListener = {
    .title_changed = on_title,
    .app_id_changed = on_app_id,
    .state_changed = on_state,
    .virtual_desktop_changed = on_int,
    .themed_icon_name_changed = on_text,
    .unmapped = on_unmapped,
    .initial_state = on_nothing,
    .parent_window = on_parent,
    .geometry = on_geometry,
    .icon_changed = on_nothing,
    .pid_changed = on_pid,
    .virtual_desktop_entered = on_text,
    .virtual_desktop_left = on_text,
    .application_menu = on_texts,
    .activity_entered = on_text,
    .activity_left = on_text,
    .resource_name_changed = on_text,
};

void add_window(Listing& listing, org_kde_plasma_window* proxy) {
  auto& window = listing.windows.emplace_back();
  window.proxy = proxy;
  org_kde_plasma_window_add_listener(proxy, &kWindowListener, &window);
}

// Before version 13 windows are announced by number, from then on by uuid.
void on_window(void* data, org_kde_plasma_window_management* manager, std::uint32_t id) {
  add_window(*static_cast<Listing*>(data),
             org_kde_plasma_window_management_get_window(manager, id));
}
void on_window_with_uuid(void* data, org_kde_plasma_window_management* manager, std::uint32_t,
                         const char* uuid) {
  add_window(*static_cast<Listing*>(data),
             org_kde_plasma_window_management_get_window_by_uuid(manager, uuid));
}
void on_show_desktop(void*, org_kde_plasma_window_management*, std::uint32_t) {}
void on_stacking_order(void*, org_kde_plasma_window_management*, wl_array*) {}
void on_stacking_order_uuids(void*, org_kde_plasma_window_management*, const char*) {}

constexpr org_kde_plasma_window_management_listener kManagerListener = {
    .show_desktop_changed = on_show_desktop,
    .window = on_window,
    .stacking_order_changed = on_stacking_order,
    .stacking_order_uuid_changed = on_stacking_order_uuids,
    .window_with_uuid = on_window_with_uuid,
};

}  // namespace

Result<std::vector<Toplevel>> list_plasma_windows(Connection& connection) {
  Listing listing;
  listing.manager = static_cast<org_kde_plasma_window_management*>(
      connection.bind(&org_kde_plasma_window_management_interface, 16));
  if (listing.manager == nullptr) {
    return fail(
        "KWin lists its windows (org_kde_plasma_window_management) only to programs that a "
        "desktop file names, and none names this one");
  }
  org_kde_plasma_window_management_add_listener(listing.manager, &kManagerListener, &listing);
  // The first round trip announces the windows, the second brings their properties.
  const auto deadline = deadline_in(std::chrono::seconds(2));
  const bool answered = connection.roundtrip(deadline) && connection.roundtrip(deadline);
  std::vector<Toplevel> windows;
  for (Window& window : listing.windows) {
    if (!window.unmapped) windows.push_back(window.toplevel);
    org_kde_plasma_window_destroy(window.proxy);
  }
  wl_proxy_destroy(reinterpret_cast<wl_proxy*>(listing.manager));
  connection.flush();
  if (!answered) return fail("KWin did not list its windows: " + connection.failure());
  return windows;
}

}  // namespace common::wayland
