#include "common/wayland/toplevels.h"

#include <wayland-client.h>
#include <wayland-protocols/wlr-foreign-toplevel-management-unstable-v1-client.h>

#include <list>
#include <memory>

#include "common/wayland/connection.h"
#include "common/wayland/plasma_windows.h"

namespace common::wayland {
namespace {

struct Handle {
  zwlr_foreign_toplevel_handle_v1* proxy = nullptr;
  Toplevel pending;
  Toplevel current;
  bool closed = false;
};

struct Listing {
  std::list<Handle> handles;
  bool finished = false;
};

void on_title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
  static_cast<Handle*>(data)->pending.title = title;
}
void on_app_id(void* data, zwlr_foreign_toplevel_handle_v1*, const char* app_id) {
  static_cast<Handle*>(data)->pending.app_id = app_id;
}
void on_output(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void on_state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
  bool activated = false;
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
    if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) activated = true;
  }
  static_cast<Handle*>(data)->pending.activated = activated;
}
void on_done(void* data, zwlr_foreign_toplevel_handle_v1*) {
  auto* handle = static_cast<Handle*>(data);
  handle->current = handle->pending;
}
void on_closed(void* data, zwlr_foreign_toplevel_handle_v1*) {
  static_cast<Handle*>(data)->closed = true;
}
void on_parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

constexpr zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
    on_title, on_app_id, on_output, on_output, on_state, on_done, on_closed, on_parent};

void on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                 zwlr_foreign_toplevel_handle_v1* proxy) {
  auto& handle = static_cast<Listing*>(data)->handles.emplace_back();
  handle.proxy = proxy;
  zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &kHandleListener, &handle);
}
void on_finished(void* data, zwlr_foreign_toplevel_manager_v1*) {
  static_cast<Listing*>(data)->finished = true;
}

constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {on_toplevel, on_finished};

}  // namespace

Result<std::vector<Toplevel>> list_toplevels() {
  auto connection = SharedConnection::lease();
  if (!connection) return fail(connection.error());
  auto* manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
      (*connection)->bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
  if (manager == nullptr && (*connection)->has_global(kPlasmaWindowManagement)) {
    auto windows = list_plasma_windows(**connection);
    if (!windows) connection->discard();
    return windows;
  }
  if (manager == nullptr) {
    return fail(
        "this Wayland desktop does not list its windows to applications "
        "(zwlr_foreign_toplevel_manager_v1 or org_kde_plasma_window_management)");
  }
  Listing listing;
  zwlr_foreign_toplevel_manager_v1_add_listener(manager, &kManagerListener, &listing);
  // The first round trip announces the toplevels, the second brings their properties.
  const auto deadline = deadline_in(std::chrono::seconds(2));
  const bool answered = (*connection)->roundtrip(deadline) && (*connection)->roundtrip(deadline);
  std::vector<Toplevel> toplevels;
  for (Handle& handle : listing.handles) {
    if (!handle.closed) toplevels.push_back(handle.current);
    zwlr_foreign_toplevel_handle_v1_destroy(handle.proxy);
  }
  zwlr_foreign_toplevel_manager_v1_stop(manager);
  wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
  (*connection)->flush();
  if (!answered) {
    const std::string why = (*connection)->failure();
    // The connection may be broken, or its answers still due: the next query starts afresh.
    connection->discard();
    return fail("the Wayland compositor did not list its windows: " + why);
  }
  return toplevels;
}

std::optional<Toplevel> activated_toplevel() {
  auto toplevels = list_toplevels();
  if (!toplevels) return std::nullopt;
  for (const Toplevel& toplevel : *toplevels) {
    if (toplevel.activated) return toplevel;
  }
  return std::nullopt;
}

std::optional<std::string> activated_app_id() {
  auto toplevel = activated_toplevel();
  if (!toplevel) return std::nullopt;
  return toplevel->app_id;
}

}  // namespace common::wayland
