# Helpers for the tests inside with-wayland-session.sh: the programs' helpers with the
# clipboard read and set through wl-clipboard, and the native Wayland applications.
# Source after the harness library:
#   source "$(dirname "$0")/../harness/lib.sh"; source "$(dirname "$0")/wayland_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../programs/programs_lib.sh"

# wl-paste: --no-newline keeps the text byte for byte.
clipboard_text() { wl-paste --no-newline 2>/dev/null; }
clipboard_is() { [[ "$(clipboard_text; echo x)" == "$1x" ]]; }
clipboard_targets() { wl-paste --list-types 2>/dev/null; }

# Copies $1 as another program would; wl-copy forks a server that lives until someone else
# takes the selection.
set_clipboard_elsewhere() {
  printf '%s' "$1" | without_inkpress_input wl-copy -t 'text/plain;charset=utf-8'
  e2e_wait_until "wl-copy to own the clipboard" clipboard_is "$1"
}

# Starts the test text window with ARGS as a native Wayland client and waits until it reports
# itself mapped and focused. Sets TEXTWIN_PID; the window is closed when the test ends.
e2e_start_wayland_textwin() {
  local out="$e2e_temp_dir/textwin.$RANDOM.out"
  : >"$out"
  GDK_BACKEND=wayland "${E2E_TEXTWIN:?E2E_TEXTWIN names the e2e_textwin program}" "$@" >"$out" &
  TEXTWIN_PID=$!
  e2e_cleanup_pids+=("$TEXTWIN_PID")
  e2e_wait_until "the text window to be ready" grep -qx ready "$out"
}

# The app_id of the window the compositor focuses: sway's own answer, elsewhere (KWin) the
# active window of the compositor's window list.
focused_app_id() {
  if [[ -z "${SWAYSOCK:-}" ]]; then
    "$E2E_BIN_DIR/e2e_active_app"
    return
  fi
  swaymsg -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(node):
    if node.get("focused"):
        print(node.get("app_id") or "")
        return True
    return any(walk(child) for child in node.get("nodes", []) + node.get("floating_nodes", []))
walk(json.load(sys.stdin))'
}
focused_app_is() { [[ "$(focused_app_id)" == "$1" ]]; }

# The name of the application whose frame is ACTIVE on the accessibility bus (what names the
# frontmost application where the compositor names windows to no ordinary client: mutter, KWin
# without the desktop file), read with the AT-SPI library's own bindings.
active_application() {
  /usr/bin/python3 - <<'PY'
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is None:
        continue
    for j in range(app.get_child_count()):
        frame = app.get_child_at_index(j)
        if frame is not None and frame.get_state_set().contains(Atspi.StateType.ACTIVE):
            print(app.get_name())
            raise SystemExit(0)
raise SystemExit(1)
PY
}
active_application_is() { [[ "$(active_application)" == "$1" ]]; }

# Starts the terminal emulator E2E_TERMINAL (foot, the default, or konsole) with a raw `cat`
# into FILE, and waits until it has the focus and cat reads. Sets TERMINAL_PID.
#   start_raw_terminal FILE
start_raw_terminal() {
  local dump=$1 app_id command
  case "${E2E_TERMINAL:-foot}" in
    foot) app_id=foot command=(foot --app-id=foot) ;;
    konsole) app_id=org.kde.konsole command=(konsole --nofork -e) ;;
    *) e2e_fail "unknown terminal E2E_TERMINAL=$E2E_TERMINAL" ;;
  esac
  : >"$dump"
  "${command[@]}" sh -c "stty raw -echo; exec cat >'$dump'" >"$e2e_temp_dir/terminal.log" 2>&1 &
  TERMINAL_PID=$!
  e2e_cleanup_pids+=("$TERMINAL_PID")
  e2e_wait_until "$app_id to have the focus" focused_app_is "$app_id"
  # The shell replaces itself with cat once the terminal is raw.
  e2e_wait_until "the terminal's program to read raw input" pgrep -x -P "$TERMINAL_PID" cat
}

# The first log line of a Wayland process names the key route (E2E_KEY_ROUTE, default "virtual
# keyboard", the wlroots one) and why the backend is Wayland.
#   expect_route_line LOG_FILE
expect_route_line() {
  local route=${E2E_KEY_ROUTE:-virtual keyboard}
  head -n1 "$1" | grep -q -F "display backend: Wayland ($route; WAYLAND_DISPLAY=" ||
    e2e_fail "the first log line does not name the key route \"$route\": $(head -n1 "$1")"
}

# Presses KEY with MODIFIERS (a JSON array) through a second, short-lived inkpress.
press_with_inkpress() {
  printf '{"type":"execute","actions":[{"type":"key_press","key":"%s","modifiers":%s}]}\n' "$1" "$2" |
    "$inkpress_bin" >"$e2e_temp_dir/press.out" 2>>"$e2e_temp_dir/press.log"
  grep -q '"success":true' "$e2e_temp_dir/press.out" ||
    e2e_fail "key press failed: $(cat "$e2e_temp_dir/press.out")"
}

# Seconds of the day at which inkpress logged the last line containing TEXT.
log_time_of() {
  grep -F -- "$1" "$INKPRESS_LOG" | tail -n1 |
    sed -n 's/^\[\([0-9]*\):\([0-9]*\):\([0-9.]*\)\].*/\1 \2 \3/p' |
    awk '{ printf "%.3f\n", $1 * 3600 + $2 * 60 + $3 }'
}
