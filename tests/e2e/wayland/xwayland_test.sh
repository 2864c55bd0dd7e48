#!/usr/bin/env bash
# With Xwayland running and DISPLAY set, inkpress still talks Wayland: synthesized X input
# would report success while nothing reaches a native Wayland window, so a silent fallback to
# X11 shows here as text that never arrives. An X terminal under Xwayland (xterm) is keyed as
# on an X11 desktop: the paste arrives through its family's chord (Control+V would insert the
# next key literally there), and quillpick sends it no copy chord.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

[[ -n "${DISPLAY:-}" ]] || e2e_fail "the session has no Xwayland DISPLAY"
x_window_active() { xprop -root _NET_ACTIVE_WINDOW | grep -q 'window id # 0x[0-9a-f]*[1-9a-f]'; }

# xterm runs a shell that writes what it reads to a file: what arrives there came through
# xterm's own input.
typed="$e2e_temp_dir/typed"
xterm -class XTerm -e sh -c "echo ready > '$e2e_temp_dir/xterm-ready'; cat > '$typed'" &
e2e_cleanup_pids+=($!)
e2e_wait_until "the shell in xterm" test -s "$e2e_temp_dir/xterm-ready"
e2e_wait_until "xterm to be Xwayland's active window" x_window_active

inkpress_start
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"into xterm","wait_before_ms":0},{"type":"key_press","key":"return","modifiers":[]}]}'
expect_success
e2e_wait_until "the paste in xterm's shell" e2e_file_equals "$typed" $'into xterm\n'

qlog="$e2e_temp_dir/quillpick.log"
answer=$("$quillpick_bin" get-selection 2>"$qlog")
grep -q "Frontmost app: XTerm" "$qlog" || e2e_fail "xterm not seen in front: $(cat "$qlog")"
grep -q "Terminal selection" "$qlog" || e2e_fail "xterm was not treated as a terminal: $(cat "$qlog")"
! grep -q "Sent Cmd+C" "$qlog" || e2e_fail "a copy chord went to xterm: $answer"
# Control+C would have ended the shell: a second paste still arrives.
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"again","wait_before_ms":0},{"type":"key_press","key":"return","modifiers":[]}]}'
expect_success
e2e_wait_until "the second paste in xterm's shell" e2e_file_equals "$typed" $'into xterm\nagain\n'

# A native Wayland window in front: Xwayland's last active window gets nothing.
dump="$e2e_temp_dir/content"
without_inkpress_input e2e_start_wayland_textwin --text "" --dump "$dump"
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"through Wayland","wait_before_ms":0},{"type":"key_press","key":"!","modifiers":[]}]}'
expect_success
e2e_wait_until "the text in the native Wayland window" e2e_file_equals "$dump" "through Wayland!"
e2e_file_equals "$typed" $'into xterm\nagain\n' || e2e_fail "xterm got keys meant for the native window"
inkpress_stop
grep -q "display backend: Wayland (.* answers (DISPLAY=$DISPLAY is Xwayland" "$INKPRESS_LOG" ||
  e2e_fail "the log does not give the reason for Wayland: $(head -n1 "$INKPRESS_LOG")"
echo PASS
