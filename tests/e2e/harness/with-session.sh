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
set -m # job control: each background job gets its own process group, killed as a whole below

deadline_seconds=${E2E_SESSION_DEADLINE:-30}
if [[ $# -lt 1 ]]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi

session_dir=$(mktemp -d "${TMPDIR:-/tmp}/e2e-session.XXXXXX")
chmod 700 "$session_dir"
started_groups=()

log() { echo "[with-session] $*" >&2; }

group_alive() { kill -0 -- "-$1" 2>/dev/null; }

teardown() {
  local status=$?
  trap - EXIT INT TERM HUP
  set +e
  local group
  # Newest first: the command, then the window manager, buses and finally the X server.
  for ((i = ${#started_groups[@]} - 1; i >= 0; i--)); do
    kill -TERM -- "-${started_groups[i]}" 2>/dev/null
  done
  local until=$((SECONDS + 5))
  for group in "${started_groups[@]}"; do
    while group_alive "$group" && ((SECONDS < until)); do
      sleep 0.05
    done
    if group_alive "$group"; then
      kill -KILL -- "-$group" 2>/dev/null
    fi
  done
  wait 2>/dev/null
  rm -rf "$session_dir"
  exit "$status"
}
trap teardown EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Polls CONDITION (a command) until it succeeds, the service started last has ended, or the
# deadline passes; on failure shows that service's log.
#   wait_for DESCRIPTION LOG_FILE CONDITION [ARGS...]
wait_for() {
  local what=$1 service_log=$2
  shift 2
  local service=${started_groups[-1]}
  local until=$((SECONDS + deadline_seconds))
  until "$@" >/dev/null 2>&1; do
    local problem=""
    if ! kill -0 "$service" 2>/dev/null; then
      problem="the service ended while waiting for $what"
    elif ((SECONDS >= until)); then
      problem="timed out after ${deadline_seconds}s waiting for $what"
    fi
    if [[ -n "$problem" ]]; then
      log "$problem"
      if [[ -s "$service_log" ]]; then sed 's/^/[with-session]   /' "$service_log" >&2; fi
      return 1
    fi
    sleep 0.05
  done
}

# True once FILE holds one complete line (the servers write their address and a newline).
file_has_line() { [[ -s "$1" ]] && (($(wc -l <"$1") >= 1)); }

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
  export DISPLAY=":$(head -n1 "$session_dir/display")"
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
  wait_for "the display to answer" "$session_dir/xvfb.log" xdpyinfo
}

start_session_bus() {
  # --nofork keeps the daemon, and what it activates, in a process group of ours.
  dbus-daemon --session --nofork --nopidfile --print-address=3 \
    3>"$session_dir/bus" </dev/null >"$session_dir/dbus.log" 2>&1 &
  started_groups+=($!)
  wait_for "the session bus" "$session_dir/dbus.log" file_has_line "$session_dir/bus" || return 1
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$session_dir/bus")
  export DBUS_SESSION_BUS_ADDRESS
}

a11y_bus_answers() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress
}

set_a11y_enabled() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled "variant:boolean:$1"
}

a11y_enabled_is() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled |
    grep -q "boolean $1"
}

start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately \
    </dev/null >"$session_dir/a11y.log" 2>&1 &
  started_groups+=($!)
  wait_for "the accessibility bus" "$session_dir/a11y.log" a11y_bus_answers || return 1
  if [[ "${E2E_A11Y:-0}" == 1 ]]; then
    set_a11y_enabled true >/dev/null
    wait_for "IsEnabled to turn true" "$session_dir/a11y.log" a11y_enabled_is true
  else
    set_a11y_enabled false >/dev/null
    wait_for "IsEnabled to turn false" "$session_dir/a11y.log" a11y_enabled_is false
  fi
}

window_manager_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

start_window_manager() {
  openbox --sm-disable </dev/null >"$session_dir/openbox.log" 2>&1 &
  started_groups+=($!)
  wait_for "the window manager" "$session_dir/openbox.log" window_manager_running
}

# Settings changes (such as IsEnabled) must not leak into the user's stored settings or into
# the next session.
export GSETTINGS_BACKEND=memory
export XDG_RUNTIME_DIR="$session_dir/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY

start_x_server
start_session_bus
start_accessibility_bus
setxkbmap -layout us
if [[ "${E2E_WM:-1}" != 0 ]]; then
  start_window_manager
fi

"$@" &
command_group=$!
started_groups+=("$command_group")
set +e
wait "$command_group"
status=$?
set -e
exit "$status"
