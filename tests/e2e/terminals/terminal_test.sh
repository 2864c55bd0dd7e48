#!/usr/bin/env bash
# One real terminal emulator, named by the argument (see the table below):
# - inkpress's text paste arrives exactly (a Unicode line included) in `cat > FILE`, and the
#   clipboard and PRIMARY hold the user's earlier texts again after the restore window;
# - quillpick reads a selection made in the terminal from PRIMARY without pressing any key:
#   the program running inside is still alive and the clipboard untouched;
# - a PRIMARY owned by another program is never taken for the terminal's selection.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"

# How to start each terminal with a program (the program's argument vector follows), and
# whether a triple-click line selection ends with the line feed.
declare -A command=(
  [xterm]="xterm -e"
  # Its confirm-paste extension asks before pasting text with line breaks.
  [urxvt]="urxvt -pe -confirm-paste -e"
  [stterm]="stterm -e"
  # Menu and tool bars hidden so the first text row is at the top of the window.
  [xfce4-terminal]="xfce4-terminal --disable-server --hide-menubar --hide-toolbar -x"
  [kitty]="kitty --config NONE"
)
declare -A line_selection_ends_with_newline=(
  [xterm]=1 [urxvt]=1 [stterm]=1 [xfce4-terminal]=1 [kitty]=0
)
terminal=${1:?terminal name}
[[ -n "${command[$terminal]:-}" ]] || e2e_fail "no such terminal in the table: $terminal"
read -r -a terminal_command <<<"${command[$terminal]}"

# Terminals decode and show UTF-8 only in a UTF-8 locale; no user settings are read. VTE
# terminals run without their accessibility bridge, so the selection read has to do without it.
export LC_ALL=C.UTF-8 NO_AT_BRIDGE=1
export XDG_CONFIG_HOME="$e2e_temp_dir/config"
mkdir -p "$XDG_CONFIG_HOME/xfce4/terminal"
# Its default asks before pasting text with line breaks outside bracketed-paste mode.
printf '[Configuration]\nMiscShowUnsafePasteDialog=FALSE\n' \
  >"$XDG_CONFIG_HOME/xfce4/terminal/terminalrc"

primary_text() { xclip -selection primary -o 2>/dev/null; }
primary_is() { [[ "$(primary_text; echo x)" == "$1x" ]]; }
set_primary_elsewhere() {
  printf '%s' "$1" | xclip -selection primary -i
  e2e_wait_until "xclip to own PRIMARY" primary_is "$1"
}

# Whether a quillpick answer is exactly a success with TEXT read without a keystroke.
answer_is_text() {
  /usr/bin/python3 -c 'import json, sys
want = {"success": True, "text": sys.argv[2], "method": "accessibility"}
sys.exit(0 if json.loads(sys.argv[1]) == want else 1)' "$1" "$2"
}

# Starts the terminal running SCRIPT (a sh script, which must create $ready first) and waits
# until it is the active window. Sets TERMINAL_PID.
ready="$e2e_temp_dir/ready"
start_terminal() {
  rm -f "$ready"
  "${terminal_command[@]}" sh -c "$1" >"$e2e_temp_dir/terminal.log" 2>&1 &
  TERMINAL_PID=$!
  e2e_cleanup_pids+=("$TERMINAL_PID")
  e2e_wait_until "$terminal to run its program" test -e "$ready"
  e2e_wait_until "$terminal to be the active window" e2e_active_window_is "$TERMINAL_PID"
}
stop_terminal() {
  kill "$TERMINAL_PID" 2>/dev/null || true
  wait "$TERMINAL_PID" 2>/dev/null || true
}

# --- Raw key events, whichever window has the focus ---------------------------------------
events="$e2e_temp_dir/events"
stdbuf -oL xinput test-xi2 --root >"$events" &
e2e_cleanup_pids+=($!)
key_presses() { grep -c RawKeyPress "$events" || true; }
# A key the terminals are not running yet shows when the listener is ready.
listener_ready() {
  xdotool key Shift_L
  [[ "$(key_presses)" -gt 0 ]]
}
e2e_wait_until "the key listener" listener_ready

# --- Paste ------------------------------------------------------------------------------------
pasted="$e2e_temp_dir/pasted"
set_clipboard_elsewhere "earlier clipboard"
set_primary_elsewhere "earlier primary"
start_terminal "stty -echo; : >'$ready'; exec cat >'$pasted'"
text=$'first line\nÜnïcødé ✓ — ünï line\n'
inkpress_start
inkpress_request "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_text\",\"text\":$(json_string "$text")}]}"
expect_success
(e2e_wait_until "the pasted text in $terminal" e2e_file_equals "$pasted" "$text") ||
  e2e_fail "$terminal received: $(od -c "$pasted" | head -n 5); log: $(tail -n 5 "$INKPRESS_LOG")"
e2e_wait_until "the earlier clipboard text back" clipboard_is "earlier clipboard"
e2e_wait_until "the earlier PRIMARY text back" primary_is "earlier primary"
inkpress_stop
stop_terminal

# --- Selection read -----------------------------------------------------------------------------
shown="alpha beta Ünïcødé gamma"
sleeper_pid="$e2e_temp_dir/sleeper.pid"
start_terminal "printf '%s\n' '$shown'; echo \$\$ >'$sleeper_pid'; : >'$ready'; exec sleep 60"
sleeper=$(cat "$sleeper_pid")
set_clipboard_elsewhere "earlier clipboard"

# PRIMARY held by another program (possibly long ago) is not the terminal's selection.
set_primary_elsewhere "stale text of another program"
presses_before=$(key_presses)
answer=$("$quillpick_bin" get-selection 2>"$e2e_temp_dir/quillpick.log")
[[ "$answer" == '{"success":false,"error":"No text selected or could not copy"}' ]] ||
  e2e_fail "answer with PRIMARY owned elsewhere: $answer; log: $(cat "$e2e_temp_dir/quillpick.log")"

# A line selected with a triple click near the top left corner of the window.
window=$(xdotool getactivewindow)
xdotool mousemove --window "$window" 20 8 click --repeat 3 --delay 80 1
expected=$shown
((line_selection_ends_with_newline[$terminal])) && expected+=$'\n'
e2e_wait_until "the terminal's selection on PRIMARY" primary_is "$expected"
answer=$("$quillpick_bin" get-selection 2>>"$e2e_temp_dir/quillpick.log")
answer_is_text "$answer" "$expected" ||
  e2e_fail "answer: $answer; log: $(cat "$e2e_temp_dir/quillpick.log")"
grep -q "PRIMARY" "$e2e_temp_dir/quillpick.log" || e2e_fail "the log does not name the source"

kill -0 "$sleeper" 2>/dev/null || e2e_fail "the program in $terminal did not survive"
[[ "$(key_presses)" == "$presses_before" ]] || e2e_fail "quillpick pressed keys in $terminal"
clipboard_is "earlier clipboard" || e2e_fail "the clipboard changed: $(clipboard_text)"
stop_terminal
echo PASS
