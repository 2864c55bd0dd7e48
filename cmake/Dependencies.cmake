# Every third-party library comes from the system: Debian packages on Linux, Homebrew (or any
# prefix on CMAKE_PREFIX_PATH / PKG_CONFIG_PATH) on macOS.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
endif()
if(BUILD_BENCHMARKS AND BUILD_TESTING)
  find_package(benchmark REQUIRED)
endif()

pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)

# Image codecs (used by inkpress's image paste).
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(OPENEXR REQUIRED IMPORTED_TARGET OpenEXR)
find_package(GIF REQUIRED)
# Header-only codecs.
find_path(QOI_INCLUDE_DIR qoi.h REQUIRED)
find_path(STB_INCLUDE_DIR stb/stb_image.h REQUIRED)

if(PLATFORM_BACKEND STREQUAL "linux")
  find_package(X11 REQUIRED)
  pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2)
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
  # The session bus (remote-desktop interfaces, portals, the accessibility bus's address).
  pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
  pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
  # The same Linux build also serves Wayland sessions; the backend is chosen at run time.
  pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
  pkg_check_modules(WAYLAND_SCANNER_PC REQUIRED wayland-scanner)
  pkg_get_variable(wayland_scanner_path wayland-scanner wayland_scanner)
  find_program(WAYLAND_SCANNER NAMES wayland-scanner HINTS "${wayland_scanner_path}" REQUIRED)
  # KWin's own protocols (fake input, window management), as Debian's package defines them.
  find_package(PlasmaWaylandProtocols REQUIRED)
endif()
