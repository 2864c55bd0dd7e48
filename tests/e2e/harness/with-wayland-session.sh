#!/usr/bin/env bash
# Runs one command inside a private Wayland desktop session and tears it down afterwards.
#
#   tests/e2e/harness/with-wayland-session.sh CMD [ARGS...]
#
# The session: headless sway (it refuses to run as root, so it runs as the unprivileged user
# E2E_WAYLAND_UID, default 65534, with a private 0700 XDG_RUNTIME_DIR of its own), a D-Bus
# session bus, the accessibility bus, and a long-lived virtual keyboard on the seat (the first
# key after a seat gains its first keyboard can be lost, and accessibility marks a frame
# active only once the seat has a keyboard). CMD sees WAYLAND_DISPLAY (an absolute socket
# path), SWAYSOCK, DBUS_SESSION_BUS_ADDRESS and an XDG_RUNTIME_DIR of its own; DISPLAY is
# unset unless Xwayland is asked for. Its exit status is returned.
#
# Environment of the caller:
#   E2E_COMPOSITOR=weston  a headless weston instead of sway: a compositor that offers neither
#                 data control nor virtual keyboards, for the tests of the clear errors
#   E2E_COMPOSITOR=mutter  GNOME's compositor, headless, as the tests' own user (it starts on the
#                 session bus, which it needs for its remote-desktop interface), with a
#                 long-lived remote-desktop keyboard on the seat instead of the virtual one
#                 (E2E_GNOME_SEAT_KEYBOARD, default $E2E_BIN_DIR/e2e_gnome_seat_keyboard)
#   E2E_XWAYLAND=1  sway also runs Xwayland and CMD sees its DISPLAY (and may connect to it)
#   E2E_A11Y=1    the accessibility bus reports IsEnabled true before CMD starts
#   E2E_XKB_LAYOUT  the seat keyboard's layout (default us), e.g. ru,us
#   E2E_SEAT_KEYBOARD  the program that keeps a virtual keyboard on the seat (default
#                 $E2E_BIN_DIR/e2e_seat_keyboard)
#   E2E_SESSION_DEADLINE  seconds each start-up step may take (default 30)
#
# Every process started here (and CMD with whatever it leaves behind in its process group) runs
# in a process group of its own, and all of them are killed on exit, whatever the exit path.
set -euo pipefail
set -m

compositor=${E2E_COMPOSITOR:-sway}
compositor_uid=${E2E_WAYLAND_UID:-65534}
# mutter runs as the tests' user, like a desktop session's compositor.
if [[ "$compositor" == mutter ]]; then compositor_uid=$(id -u); fi
# shellcheck source=session_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_common.sh"
# The compositor's user may pass through to its own directories, and list nothing here.
session_begin with-wayland-session e2e-wayland 711 "$@"
# Compositors log a lot before they fail; their last lines say why.
session_log_lines=40

compositor_runtime="$session_dir/compositor"
mkdir -m 700 "$compositor_runtime"
chown "$compositor_uid:$compositor_uid" "$compositor_runtime"

# The compositor's socket: the first wayland-N in its runtime directory.
find_socket() {
  local socket
  for socket in "$compositor_runtime"/wayland-*; do
    if [[ -S "$socket" ]]; then
      echo "$socket"
      return 0
    fi
  done
  return 1
}

# Runs a program as the compositor's user, in the compositor's environment.
as_compositor_user() {
  env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$compositor_runtime" \
    XDG_RUNTIME_DIR="$compositor_runtime" XKB_DEFAULT_LAYOUT="${E2E_XKB_LAYOUT:-us}" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    setpriv --reuid="$compositor_uid" --regid="$compositor_uid" --clear-groups "$@"
}

start_sway() {
  local config="$session_dir/sway.config"
  {
    echo "output HEADLESS-1 resolution 1280x800"
    echo "default_border none"
    echo "focus_on_window_activation focus"
    if [[ "${E2E_XWAYLAND:-0}" == 1 ]]; then
      echo "xwayland enable"
      # sway puts Xwayland's DISPLAY into the environment of what it starts. Xwayland admits
      # only its own user's clients: the tests' user is let in before DISPLAY is told.
      echo "exec sh -c 'xhost +si:localuser:$(id -un) >/dev/null && printenv DISPLAY > $compositor_runtime/x-display'"
    else
      echo "xwayland disable"
    fi
  } >"$config"
  chmod 644 "$config"
  as_compositor_user sway -c "$config" </dev/null >"$session_dir/sway.log" 2>&1 &
  started_groups+=($!)
  wait_for "sway's socket" "$session_dir/sway.log" find_socket || return 1
  WAYLAND_DISPLAY=$(find_socket)
  export WAYLAND_DISPLAY
  local ipc
  wait_for "sway's IPC socket" "$session_dir/sway.log" compgen -G "$compositor_runtime/sway-ipc.*.sock" ||
    return 1
  ipc=$(compgen -G "$compositor_runtime/sway-ipc.*.sock" | head -n1)
  export SWAYSOCK="$ipc"
  wait_for "sway to answer" "$session_dir/sway.log" swaymsg -t get_version
  if [[ "${E2E_XWAYLAND:-0}" == 1 ]]; then
    wait_for "Xwayland's display number" "$session_dir/sway.log" file_has_line "$compositor_runtime/x-display" ||
      return 1
    DISPLAY=$(head -n1 "$compositor_runtime/x-display")
    export DISPLAY
  fi
}

start_weston() {
  as_compositor_user weston --backend=headless-backend.so --socket=wayland-1 --idle-time=0 \
    </dev/null >"$session_dir/weston.log" 2>&1 &
  started_groups+=($!)
  wait_for "weston's socket" "$session_dir/weston.log" find_socket || return 1
  WAYLAND_DISPLAY=$(find_socket)
  export WAYLAND_DISPLAY
}

# The remote-desktop interface is on the bus once mutter has started its services.
remote_desktop_on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.gnome.Mutter.RemoteDesktop | grep -q 'boolean true'
}

start_mutter() {
  XDG_RUNTIME_DIR="$compositor_runtime" HOME="$compositor_runtime" \
    mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display=wayland-e2e \
    </dev/null >"$session_dir/mutter.log" 2>&1 &
  started_groups+=($!)
  wait_for "mutter's socket" "$session_dir/mutter.log" find_socket || return 1
  WAYLAND_DISPLAY=$(find_socket)
  export WAYLAND_DISPLAY
  wait_for "mutter's remote desktop" "$session_dir/mutter.log" remote_desktop_on_bus || return 1
  # The bus started first; the services it starts (GNOME Terminal's server) need the display.
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.UpdateActivationEnvironment \
    "dict:string:string:WAYLAND_DISPLAY,$WAYLAND_DISPLAY" >/dev/null
}

start_seat_keyboard() {
  local program=${E2E_SEAT_KEYBOARD:-${E2E_BIN_DIR:-}/e2e_seat_keyboard}
  if [[ "$compositor" == mutter ]]; then
    program=${E2E_GNOME_SEAT_KEYBOARD:-${E2E_BIN_DIR:-}/e2e_gnome_seat_keyboard}
  fi
  "$program" >"$session_dir/seat-keyboard.out" 2>"$session_dir/seat-keyboard.log" </dev/null &
  started_groups+=($!)
  wait_for "the seat's keyboard" "$session_dir/seat-keyboard.log" grep -qx ready "$session_dir/seat-keyboard.out"
}

session_private_environment
export XKB_DEFAULT_LAYOUT=${E2E_XKB_LAYOUT:-us}
unset DISPLAY SWAYSOCK XAUTHORITY

case "$compositor" in
  weston)
    start_weston
    start_session_bus
    ;;
  mutter)
    start_session_bus
    start_mutter
    start_seat_keyboard
    ;;
  *)
    start_sway
    start_seat_keyboard
    start_session_bus
    ;;
esac
start_accessibility_bus

session_run "$@"
