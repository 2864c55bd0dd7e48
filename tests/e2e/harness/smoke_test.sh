#!/usr/bin/env bash
# The session harness gives a working desktop: a text window starts, is the active window under
# its own pid, takes typed keys, and mirrors its content to the dump file.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

[[ -n "${DISPLAY:-}" && -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]] || e2e_fail "session variables missing"
dump="$e2e_temp_dir/content"
e2e_start_textwin --title smoke --text "ab" --select 2:2 --dump "$dump"
e2e_wait_until "the initial content" e2e_file_equals "$dump" "ab"

xdotool type --delay 20 "c d:E"
e2e_wait_until "the typed text" e2e_file_equals "$dump" "abc d:E"

xdotool key Return && xdotool type "x"
e2e_wait_until "the line break" e2e_file_equals "$dump" $'abc d:E\nx'
echo "PASS"
