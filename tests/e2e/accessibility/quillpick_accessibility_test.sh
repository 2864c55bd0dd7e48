#!/usr/bin/env bash
# quillpick get-selection through the accessibility route, end to end: the exact text of a GTK
# text view's selection, the clipboard left alone, and how each failure of the route shows in
# the log before the copy route takes over.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"

log="$e2e_temp_dir/quillpick.log"

# The window that owns CLIPBOARD right now, as a number (0 = nobody).
clipboard_owner() {
  /usr/bin/python3 - <<'PY'
import ctypes
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.restype = ctypes.c_ulong
x11.XGetSelectionOwner.restype = ctypes.c_ulong
display = ctypes.c_void_p(x11.XOpenDisplay(None))
print(x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"CLIPBOARD", 0)))
PY
}

# Members of a JSON answer line: "name=json-value" per line, sorted.
answer_members() {
  /usr/bin/python3 -c '
import json, sys
for key, value in sorted(json.loads(sys.argv[1]).items()):
    print(f"{key}={json.dumps(value, ensure_ascii=False)}")' "$1"
}

get_selection() {
  : >"$log"
  ANSWER=$("$quillpick_bin" get-selection 2>"$log") || e2e_fail "exit status $? (log: $(cat "$log"))"
}

log_has() { grep -q -F -- "$1" "$log"; }
expect_log() { log_has "$1" || e2e_fail "log lacks '$1': $(cat "$log")"; }

# --- A selection read through accessibility: exact text, clipboard untouched ---------------
# Leading and trailing spaces, a line break, and a family emoji of five code points that counts
# as one character in the log (18 code points select 14 user-perceived characters).
content=$'  fam \U0001F468\u200D\U0001F469\u200D\U0001F467 \nend  and more'
expected_text=$'  fam \U0001F468\u200D\U0001F469\u200D\U0001F467 \nend  '
e2e_start_textwin --title "a11y" --text "$content" --select 0:18
printf '%s' "earlier" | xclip -selection clipboard -i -quiet 2>/dev/null &
xclip_pid=$!
e2e_cleanup_pids+=("$xclip_pid")
e2e_wait_until "xclip to own the clipboard" clipboard_is "earlier"
owner_before=$(clipboard_owner)

get_selection
expected_members=$(printf 'method="accessibility"\nsuccess=true\ntext=%s' \
  "$(/usr/bin/python3 -c 'import json,sys; print(json.dumps(sys.argv[1], ensure_ascii=False))' \
    "$expected_text")")
[[ "$(answer_members "$ANSWER")" == "$expected_members" ]] ||
  e2e_fail "answer: $ANSWER (log: $(cat "$log"))"
expect_log "[quillpick] Accessibility: Got 14 chars"
! log_has "Starting CGEvent method" || e2e_fail "the copy route ran after a successful read"
kill -0 "$xclip_pid" 2>/dev/null || e2e_fail "the clipboard owner lost the selection"
[[ "$(clipboard_owner)" == "$owner_before" ]] || e2e_fail "the clipboard changed owner"
clipboard_is "earlier" || e2e_fail "clipboard now: '$(clipboard_text)'"

# --- Nothing selected: the empty-text line, then the copy route (which finds nothing) -------
xdotool key ctrl+End
get_selection
expect_log "[quillpick] Accessibility: Selected text is empty"
expect_log "[quillpick] Starting CGEvent method..."
[[ "$ANSWER" == '{"success":false,"error":"No text selected or could not copy"}' ]] ||
  e2e_fail "answer without a selection: $ANSWER"
clipboard_is "earlier" || e2e_fail "clipboard after the failed copy: '$(clipboard_text)'"

# --- No accessibility bridge: "no application" (code 2), then the copy route reads it ------
NO_AT_BRIDGE=1 e2e_start_textwin --title "no bridge" --text "copied instead" --select 0:6
get_selection
expect_log "[quillpick] Accessibility: Could not get focused element (error: 2)"
[[ "$ANSWER" == '{"success":true,"text":"copied","method":"cgevent"}' ]] ||
  e2e_fail "answer through the copy route: $ANSWER (log: $(cat "$log"))"
clipboard_is "earlier" || e2e_fail "clipboard after the copy route: '$(clipboard_text)'"

# --- A hung application: the route gives up within its call timeout (code 5) ----------------
e2e_start_textwin --title "hung" --text "frozen text" --select 0:6
hung_pid=$TEXTWIN_PID
kill -STOP "$hung_pid"
get_selection
kill -CONT "$hung_pid"
expect_log "[quillpick] Accessibility: Could not get focused element (error: 5)"
failed_after=$(sed -n 's/.*Accessibility failed in \([0-9.]*\)s.*/\1/p' "$log")
at_least 1.0 "$failed_after" || e2e_fail "the accessibility route took ${failed_after}s"
echo PASS
