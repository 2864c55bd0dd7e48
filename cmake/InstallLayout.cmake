# Where `cmake --install` puts things (GNUInstallDirs under CMAKE_INSTALL_PREFIX):
#   bin/                    inkpress, quillpick
#   libexec/                the clipboard keeper
#   <libdir>/quillpick/     quillpick's session module (libquillpick-session.so)
# The programs find their helpers next to themselves first (the build tree), then at the same
# place relative to their own directory (a relocated install), then at the configured absolute
# place.
include(GNUInstallDirs)

set(QUILLPICK_MODULE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/quillpick")
set(QUILLPICK_MODULE_INSTALL_FULL_DIR "${CMAKE_INSTALL_FULL_LIBDIR}/quillpick")
file(RELATIVE_PATH QUILLPICK_MODULE_DIR_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${QUILLPICK_MODULE_INSTALL_FULL_DIR}")
