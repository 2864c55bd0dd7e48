#!/usr/bin/env bash
# In a terminal emulator Control+C interrupts the running program, so both programs add Shift
# to their shortcuts there: the window receives Control+Shift+V and Control+Shift+C.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/programs_lib.sh"

NO_AT_BRIDGE=1 e2e_start_textwin --wm-class xterm --text "shell prompt" --select 0:5
# Raw key events reach the root window whichever window has the focus.
events="$e2e_temp_dir/events"
stdbuf -oL xinput test-xi2 --root >"$events" &
e2e_cleanup_pids+=($!)

# The keycodes pressed, in order.
pressed_keys() {
  awk '/RawKeyPress/ { press = 1; next } press && $1 == "detail:" { print $2; press = 0 }' \
    "$events" | tr '\n' ' '
}
# The keycodes of the keysyms named, in the same form.
keycodes_of() {
  /usr/bin/python3 - "$@" <<'PY'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong
display = ctypes.c_void_p(x11.XOpenDisplay(None))
print("".join("%d " % x11.XKeysymToKeycode(display, ctypes.c_ulong(x11.XStringToKeysym(name.encode())))
              for name in sys.argv[1:]), end="")
PY
}
pressed_keys_are() { [[ "$(pressed_keys)" == "$1" ]]; }
# An Escape, which the text view ignores, shows when the listener is ready.
listener_ready() {
  xdotool key Escape
  [[ " $(pressed_keys)" == *" $(keycodes_of Escape)"* ]]
}
e2e_wait_until "the key listener" listener_ready
: >"$events"

inkpress_start
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"ls"}]}'
expect_success
e2e_wait_until "Control+Shift+V from inkpress" pressed_keys_are "$(keycodes_of Control_L Shift_L v)"
inkpress_stop

"$quillpick_bin" get-selection >/dev/null 2>&1
e2e_wait_until "Control+Shift+C from quillpick" pressed_keys_are "$(keycodes_of Control_L Shift_L v Control_L Shift_L c)"
echo PASS
