#!/usr/bin/env bash
# On a KWin that does not grant us its fake input (E2E_KDE_GRANT=0), keys go through the
# RemoteDesktop portal's keyboard session: test_accessibility and check-accessibility are true,
# the first log line names the route, a chord and a paste reach a GTK window, Konsole gets its
# own paste chord though KWin lists no windows to us, and quillpick's copy route presses the copy
# shortcut in the GTK window and puts the earlier text back.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../wayland/wayland_lib.sh"

dump="$e2e_temp_dir/content"
e2e_start_wayland_textwin --text "replace me" --select 0:0 --dump "$dump"
inkpress_start
inkpress_request '{"type":"test_accessibility"}'
expect_success
E2E_KEY_ROUTE="KDE, keys through the RemoteDesktop portal" expect_route_line "$INKPRESS_LOG"
inkpress_request '{"type":"execute","actions":[{"type":"key_press","key":"a","modifiers":["ctrl"]},{"type":"key_press","key":"x"},{"type":"paste_text","text":" and pasted","wait_before_ms":0}]}'
expect_success
e2e_wait_until "the chord, the key and the paste in the window" e2e_file_equals "$dump" "x and pasted"
inkpress_stop
kill "$TEXTWIN_PID"

# Without KWin's window list the frontmost application is the one whose frame is ACTIVE on the
# accessibility bus: Konsole still pastes with Control+Shift+V (Control+V would reach the
# program as ^V).
terminal_dump="$e2e_temp_dir/terminal"
E2E_TERMINAL=konsole start_raw_terminal "$terminal_dump"
e2e_wait_until "Konsole to be the active application" active_application_is konsole
inkpress_start
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"in Konsole","wait_before_ms":0}]}'
expect_success
e2e_wait_until "the text in Konsole" e2e_file_equals "$terminal_dump" "in Konsole"
inkpress_stop
kill "$TERMINAL_PID"

[[ "$("$quillpick_bin" check-accessibility 2>/dev/null)" == '{"success":true,"granted":true}' ]] ||
  e2e_fail "keys can be sent through the portal, yet access is not granted"
set_clipboard_elsewhere "earlier"
NO_AT_BRIDGE=1 e2e_start_wayland_textwin --text "hello wide world" --select 6:10
log="$e2e_temp_dir/quillpick.log"
answer=$("$quillpick_bin" get-selection 2>"$log") || e2e_fail "exit status $? (log: $(cat "$log"))"
[[ "$answer" == '{"success":true,"text":"wide","method":"cgevent"}' ]] ||
  e2e_fail "copy-route answer: $answer (log: $(cat "$log"))"
e2e_wait_until "the earlier text back after quillpick exited" clipboard_is "earlier"
echo PASS
