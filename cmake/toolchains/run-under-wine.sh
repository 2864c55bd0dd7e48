#!/usr/bin/env bash
# Runs one Windows program under Wine: the CMAKE_CROSSCOMPILING_EMULATOR of the mingw-w64
# toolchain, so CTest runs the Windows build's unit tests here. The prefix (the user's own
# one, made on first use in about ten seconds and kept for later runs) is private to these
# runs; Wine's debugger is off, so a crash fails the test at once instead of waiting in it.
set -euo pipefail
export WINEPREFIX=${WINE_TEST_PREFIX:-${TMPDIR:-/tmp}/inkpress-quillpick-wine-tests-$(id -u)}
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEDEBUG=-all
# No window is needed, and none may appear on the caller's display.
unset DISPLAY WAYLAND_DISPLAY
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  (
    flock 9
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
      wineboot --init >/dev/null 2>&1 || true
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
