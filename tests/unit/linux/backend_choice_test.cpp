#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(BackendChoice, TheFirstLogLineNamesARouteOtherThanTheCompositorsProtocols) {
  const BackendChoice wayland{LinuxBackend::Wayland, "WAYLAND_DISPLAY=wayland-0 answers"};
  EXPECT_EQ(describe(wayland), "Wayland (WAYLAND_DISPLAY=wayland-0 answers)");
  EXPECT_EQ(describe(wayland, WaylandRoute::GnomeRemoteDesktop),
            "Wayland (GNOME remote desktop; WAYLAND_DISPLAY=wayland-0 answers)");
  EXPECT_EQ(describe({LinuxBackend::X11, "WAYLAND_DISPLAY is not set; DISPLAY=:0"},
                     WaylandRoute::GnomeRemoteDesktop),
            "X11 (WAYLAND_DISPLAY is not set; DISPLAY=:0)");
}

}  // namespace
}  // namespace common::linux_desktop
