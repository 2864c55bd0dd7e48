#!/usr/bin/env bash
# With Xwayland running and DISPLAY set, inkpress still talks Wayland: synthesized X input
# would report success while nothing reaches a native Wayland window, so a silent fallback to
# X11 shows here as text that never arrives.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

[[ -n "${DISPLAY:-}" ]] || e2e_fail "the session has no Xwayland DISPLAY"
dump="$e2e_temp_dir/content"
e2e_start_wayland_textwin --text "" --dump "$dump"
inkpress_start
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"through Wayland","wait_before_ms":0},{"type":"key_press","key":"!","modifiers":[]}]}'
expect_success
e2e_wait_until "the text in the native Wayland window" e2e_file_equals "$dump" "through Wayland!"
inkpress_stop
grep -q "display backend: Wayland (.* answers (DISPLAY=$DISPLAY is Xwayland" "$INKPRESS_LOG" ||
  e2e_fail "the log does not give the reason for Wayland: $(head -n1 "$INKPRESS_LOG")"
echo PASS
