#!/usr/bin/env bash
# Runs one command inside a private desktop session and tears the session down afterwards.
#
#   tests/e2e/harness/with-session.sh CMD [ARGS...]
#
# The session: Xvfb on a display number the server picks itself (parallel sessions never
# collide), reachable only with a fresh authorization cookie; a D-Bus session bus; the
# accessibility bus; a US keyboard layout; and the EWMH window manager openbox, so the
# active-window property exists. CMD sees DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS and
# XDG_RUNTIME_DIR of that session, and its exit status is returned.
#
# Environment of the caller:
#   E2E_A11Y=1    the accessibility bus reports IsEnabled true before CMD starts (default false)
#   E2E_WM=0      no window manager
#   E2E_SESSION_DEADLINE  seconds each start-up step may take (default 30; a step normally
#                 takes well under a second, the margin is for a machine under heavy load)
#
# Every process started here (and CMD with whatever it leaves behind in its process group) runs
# in a process group of its own, and all of them are killed on exit, whatever the exit path.
set -euo pipefail
set -m # job control: each background job gets its own process group, killed as a whole on exit

# shellcheck source=session_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_common.sh"
session_begin with-session e2e-session 700 "$@"

start_x_server() {
  local cookie
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  export XAUTHORITY="$session_dir/Xauthority"
  : >"$XAUTHORITY"
  # The server accepts every cookie of its authority file whatever display number it names, so
  # the cookie can be written before the number is known and filed under that number afterwards.
  xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
  # -noreset: by default the server resets when its last client leaves (a probe such as
  # xdpyinfo, or setxkbmap), refusing connections meanwhile and forgetting the keyboard layout.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
    3>"$session_dir/display" </dev/null >"$session_dir/xvfb.log" 2>&1 &
  started_groups+=($!)
  wait_for "the X server" "$session_dir/xvfb.log" file_has_line "$session_dir/display" || return 1
  DISPLAY=":$(head -n1 "$session_dir/display")"
  export DISPLAY
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
  wait_for "the display to answer" "$session_dir/xvfb.log" xdpyinfo
}

# shellcheck disable=SC2317 # called through wait_for
window_manager_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

start_window_manager() {
  openbox --sm-disable </dev/null >"$session_dir/openbox.log" 2>&1 &
  started_groups+=($!)
  wait_for "the window manager" "$session_dir/openbox.log" window_manager_running
}

session_private_environment

start_x_server
start_session_bus
start_accessibility_bus
setxkbmap -layout us
if [[ "${E2E_WM:-1}" != 0 ]]; then
  start_window_manager
fi

session_run "$@"
