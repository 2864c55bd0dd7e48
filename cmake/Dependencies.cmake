# Every third-party library comes from the system: Debian packages on Linux, Homebrew (or any
# prefix on CMAKE_PREFIX_PATH / PKG_CONFIG_PATH) on macOS. Windows builds use the system's own
# components where Debian ships no mingw build of a library (see the Windows section below).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
if(BUILD_TESTING AND WIN32 AND CMAKE_CROSSCOMPILING)
  # Debian has no mingw build of GoogleTest, but ships its source (package googletest): a
  # cross build compiles it, and its unit tests run under Wine (cmake/toolchains/).
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
      message(FATAL_ERROR "GoogleTest for Windows: none found, and no /usr/src/googletest "
                          "(Debian: googletest) to build it from")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  endif()
elseif(BUILD_TESTING)
  find_package(GTest REQUIRED)
endif()
if(BUILD_BENCHMARKS AND BUILD_TESTING)
  find_package(benchmark REQUIRED)
endif()

if(WIN32)
  # Debian has mingw builds of none of the libraries below, so a Windows build takes:
  # - utf8proc: the Win32 stand-in in src/common/windows/unicode/ (the same functions, on the
  #   system's case mapping and normalization);
  # - PNG, JPEG, GIF, TIFF and WebP decoding and PNG encoding: the Windows Imaging Component;
  #   OpenEXR: none (WIC has no codec for it);
  # - the header-only stb_image and qoi, as everywhere, from the build machine's packages (their
  #   headers are staged in the build tree, so that the rest of /usr/include stays out of the
  #   cross compiler's search path).
  add_library(PkgConfig::UTF8PROC INTERFACE IMPORTED)
  set_target_properties(PkgConfig::UTF8PROC PROPERTIES INTERFACE_LINK_LIBRARIES common_utf8proc_win32)
  find_path(QOI_INCLUDE_DIR qoi.h)
  find_path(STB_INCLUDE_DIR stb/stb_image.h)
  if(CMAKE_CROSSCOMPILING AND (NOT QOI_INCLUDE_DIR OR NOT STB_INCLUDE_DIR))
    set(host_headers "${CMAKE_BINARY_DIR}/host-headers")
    foreach(header stb/stb_image.h qoi.h)
      if(NOT EXISTS "/usr/include/${header}")
        message(FATAL_ERROR "/usr/include/${header} is missing (Debian: libstb-dev, libqoi-dev)")
      endif()
      get_filename_component(folder "${host_headers}/${header}" DIRECTORY)
      file(MAKE_DIRECTORY "${folder}")
      file(CREATE_LINK "/usr/include/${header}" "${host_headers}/${header}" SYMBOLIC)
    endforeach()
    set(QOI_INCLUDE_DIR "${host_headers}" CACHE PATH "" FORCE)
    set(STB_INCLUDE_DIR "${host_headers}" CACHE PATH "" FORCE)
  endif()
  if(NOT QOI_INCLUDE_DIR OR NOT STB_INCLUDE_DIR)
    message(FATAL_ERROR "qoi.h and stb/stb_image.h not found (put their folder on CMAKE_PREFIX_PATH)")
  endif()
  return()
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
