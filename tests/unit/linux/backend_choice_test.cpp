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
  bool mutter_on_bus;
  WaylandRoute route;
  const char* described;
};

TEST(BackendChoice, TheRouteFollowsWhatTheCompositorAnnouncesAndTheBusHolds) {
  const RouteCase cases[] = {
      // sway and other wlroots compositors, whatever is on the bus.
      {{"wl_seat", "zwlr_data_control_manager_v1", "zwp_virtual_keyboard_manager_v1"},
       true,
       WaylandRoute::VirtualKeyboard,
       "virtual keyboard"},
      // A KWin that grants us its fake input.
      {{"wl_seat", "org_kde_kwin_idle", "org_kde_kwin_fake_input"},
       false,
       WaylandRoute::KdeFakeInput,
       "KDE fake input"},
      // A KWin that does not: its own unrestricted interfaces still show it is KWin.
      {{"wl_seat", "zwlr_data_control_manager_v1", "org_kde_kwin_server_decoration_manager"},
       true,
       WaylandRoute::KdePortal,
       "KDE, keys through the RemoteDesktop portal"},
      // mutter: no protocol of ours, its remote desktop on the bus.
      {{"wl_seat", "wl_compositor", "xdg_wm_base"},
       true,
       WaylandRoute::GnomeRemoteDesktop,
       "GNOME remote desktop"},
      // A compositor with data control keeps its own clipboard: no keys, whatever the bus holds.
      {{"wl_seat", "ext_data_control_manager_v1"}, true, WaylandRoute::NoRoute, ""},
      // weston: nothing to type with.
      {{"wl_seat", "wl_compositor", "xdg_wm_base"}, false, WaylandRoute::NoRoute, ""},
  };
  for (const RouteCase& c : cases) {
    int asked = 0;
    const auto on_bus = [&] {
      ++asked;
      return c.mutter_on_bus;
    };
    EXPECT_EQ(wayland_route(c.globals, on_bus), c.route) << c.described;
    EXPECT_EQ(describe(c.route), c.described);
    // The bus is asked only when the compositor offers nothing of its own (a second of waiting
    // on a desktop whose bus hangs).
    const bool offers_nothing = c.globals.size() == 3 && c.globals[2] == "xdg_wm_base";
    EXPECT_EQ(asked, offers_nothing ? 1 : 0) << c.described;
  }
}

TEST(BackendChoice, TheFirstLogLineNamesTheRouteOnWaylandOnly) {
  const BackendChoice wayland{LinuxBackend::Wayland, "WAYLAND_DISPLAY=wayland-0 answers"};
  EXPECT_EQ(describe(wayland), "Wayland (WAYLAND_DISPLAY=wayland-0 answers)");
  EXPECT_EQ(describe(wayland, WaylandRoute::KdeFakeInput),
            "Wayland (KDE fake input; WAYLAND_DISPLAY=wayland-0 answers)");
  EXPECT_EQ(describe(wayland, WaylandRoute::GnomeRemoteDesktop),
            "Wayland (GNOME remote desktop; WAYLAND_DISPLAY=wayland-0 answers)");
  EXPECT_EQ(describe({LinuxBackend::X11, "WAYLAND_DISPLAY is not set; DISPLAY=:0"},
                     WaylandRoute::GnomeRemoteDesktop),
            "X11 (WAYLAND_DISPLAY is not set; DISPLAY=:0)");
}

}  // namespace
}  // namespace common::linux_desktop
