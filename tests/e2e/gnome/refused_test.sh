#!/usr/bin/env bash
# On a GNOME desktop whose remote desktop refuses us (newer mutter lets in only the programs it
# trusts), both programs say so, naming it: test_accessibility and check-accessibility answer
# false, pastes and keys fail, get-selection tries the accessibility route alone. Runs beside
# headless mutter (a compositor without the wlroots protocols) on a session bus of its own,
# where a stand-in owns mutter's interface.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/gnome_lib.sh"

bus_file="$e2e_temp_dir/bus"
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$bus_file" </dev/null \
  >"$e2e_temp_dir/dbus.log" 2>&1 &
e2e_cleanup_pids+=($!)
e2e_wait_until "the private session bus" test -s "$bus_file"
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$bus_file")
/usr/bin/python3 "$(dirname "$0")/refusing_remote_desktop.py" >"$e2e_temp_dir/refusing.out" 2>&1 &
e2e_cleanup_pids+=($!)
e2e_wait_until "the refusing stand-in" grep -qx ready "$e2e_temp_dir/refusing.out"

refusal='GNOME remote desktop: CreateSession failed: org.freedesktop.DBus.Error.AccessDenied: Session creation inhibited'
inkpress_start
inkpress_request '{"type":"test_accessibility"}'
[[ "$INKPRESS_ANSWER" == "{\"type\":\"done\",\"success\":false,\"error\":\"Accessibility not granted: $refusal\"}" ]] ||
  e2e_fail "test_accessibility: $INKPRESS_ANSWER"
expect_route_line "$INKPRESS_LOG"
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"nowhere"}]}'
[[ "$INKPRESS_ANSWER" == *"\"success\":false"*"$refusal"* ]] || e2e_fail "paste: $INKPRESS_ANSWER"
inkpress_request '{"type":"execute","actions":[{"type":"key_press","key":"enter"}]}'
[[ "$INKPRESS_ANSWER" == "{\"type\":\"done\",\"success\":false,\"error\":\"$refusal\"}" ]] ||
  e2e_fail "key press: $INKPRESS_ANSWER"
inkpress_stop

[[ "$("$quillpick_bin" check-accessibility 2>/dev/null)" == '{"success":true,"granted":false}' ]] ||
  e2e_fail "check-accessibility granted access the desktop refuses"
answer=$("$quillpick_bin" get-selection 2>"$e2e_temp_dir/quillpick.log")
expected="{\"success\":false,\"error\":\"No selected text found through accessibility, and the copy shortcut cannot be sent: $refusal\"}"
[[ "$answer" == "$expected" ]] || e2e_fail "get-selection: $answer (log: $(cat "$e2e_temp_dir/quillpick.log"))"
! grep -q "CGEvent method" "$e2e_temp_dir/quillpick.log" || e2e_fail "the copy route ran"
echo PASS
