#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/linux/backend_choice.h"

namespace common::linux_desktop {
namespace {

TEST(BackendChoice, WithoutAnAnsweringCompositorTheChoiceIsX11WithTheReason) {
  // The choice is made once per process, so this is the only test that makes it.
  setenv("WAYLAND_DISPLAY", "/nonexistent/wayland-socket", 1);
  setenv("DISPLAY", ":7", 1);
  const BackendChoice& choice = choose_linux_backend();
  EXPECT_EQ(choice.backend, LinuxBackend::X11);
  EXPECT_NE(choice.reason.find("WAYLAND_DISPLAY=/nonexistent/wayland-socket does not answer"),
            std::string::npos)
      << choice.reason;
  EXPECT_NE(describe(choice).find("X11 ("), std::string::npos);
}

struct RouteCase {
  std::vector<std::string> globals;
  WaylandKeyRoute route;
  const char* described;
};

TEST(BackendChoice, TheKeyRouteFollowsWhatTheCompositorAnnounces) {
  const RouteCase cases[] = {
      // sway and other wlroots compositors.
      {{"wl_seat", "zwlr_data_control_manager_v1", "zwp_virtual_keyboard_manager_v1"},
       WaylandKeyRoute::VirtualKeyboard,
       "virtual keyboard"},
      // A KWin that grants us its fake input.
      {{"wl_seat", "org_kde_kwin_idle", "org_kde_kwin_fake_input"},
       WaylandKeyRoute::KdeFakeInput,
       "KDE fake input"},
      // A KWin that does not: its own unrestricted interfaces still show it is KWin.
      {{"wl_seat", "zwlr_data_control_manager_v1", "org_kde_kwin_server_decoration_manager"},
       WaylandKeyRoute::KdePortal,
       "KDE, keys through the RemoteDesktop portal"},
      // weston, mutter: nothing to type with.
      {{"wl_seat", "wl_compositor", "xdg_wm_base"}, WaylandKeyRoute::None, ""},
  };
  for (const RouteCase& c : cases) {
    EXPECT_EQ(wayland_key_route(c.globals), c.route) << c.described;
    EXPECT_EQ(describe(c.route), c.described);
  }
  const BackendChoice wayland{LinuxBackend::Wayland, "WAYLAND_DISPLAY=wayland-1 answers"};
  EXPECT_EQ(describe(wayland, WaylandKeyRoute::KdeFakeInput),
            "Wayland (KDE fake input; WAYLAND_DISPLAY=wayland-1 answers)");
  EXPECT_EQ(describe(wayland), "Wayland (WAYLAND_DISPLAY=wayland-1 answers)");
}

}  // namespace
}  // namespace common::linux_desktop
