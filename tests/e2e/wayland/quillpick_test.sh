#!/usr/bin/env bash
# quillpick on sway: the accessibility route finds the application whose frame is ACTIVE (no
# window pids on Wayland); without an accessibility bridge the copy route presses the copy
# shortcut on the virtual keyboard and puts the earlier text back; with a file manager
# frontmost the copied files come back as paths, also from an x-special/gnome-copied-files list
# that names no operation, the same paths as on X11. Needs E2E_A11Y=1.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

log="$e2e_temp_dir/quillpick.log"
get_selection() {
  : >"$log"
  ANSWER=$("$quillpick_bin" get-selection 2>"$log") || e2e_fail "exit status $? (log: $(cat "$log"))"
}

[[ "$("$quillpick_bin" check-accessibility)" == '{"success":true,"granted":true}' ]] ||
  e2e_fail "sway offers a virtual keyboard, yet access is not granted"

# Accessibility route: the exact text, the clipboard untouched.
set_clipboard_elsewhere "earlier"
e2e_start_wayland_textwin --title "a11y" --text "pick  these words out" --select 6:17
get_selection
[[ "$ANSWER" == '{"success":true,"text":"these words","method":"accessibility"}' ]] ||
  e2e_fail "accessibility answer: $ANSWER (log: $(cat "$log"))"
grep -q "display backend: Wayland" "$log" || e2e_fail "no backend line in the log: $(cat "$log")"
clipboard_is "earlier" || e2e_fail "the accessibility route touched the clipboard"
kill "$TEXTWIN_PID"

# Copy route: no accessibility bridge in the application.
NO_AT_BRIDGE=1 e2e_start_wayland_textwin --text "hello wide world" --select 6:10
get_selection
[[ "$ANSWER" == '{"success":true,"text":"wide","method":"cgevent"}' ]] ||
  e2e_fail "copy-route answer: $ANSWER (log: $(cat "$log"))"
e2e_wait_until "the earlier text back after quillpick exited" clipboard_is "earlier"
kill "$TEXTWIN_PID"

# A file manager stand-in (its app_id is a file manager's) copies two files.
first="$e2e_temp_dir/a b ü.txt"
second="$e2e_temp_dir/second.txt"
touch "$first" "$second"
NO_AT_BRIDGE=1 e2e_start_wayland_textwin --wm-class org.gnome.Nautilus --text "files" --select 0:5 \
  --uri-list "$first" --uri-list "$second"
e2e_wait_until "the stand-in to be the activated window" focused_app_is org.gnome.Nautilus
get_selection
expected=$(file_paths_answer "$first" "$second")
[[ "$ANSWER" == "$expected" ]] || e2e_fail "answer: $ANSWER, expected $expected (log: $(cat "$log"))"
kill "$TEXTWIN_PID"

list="$e2e_temp_dir/copied-files"
copied_files_without_operation "$list" "$first" "$second"
NO_AT_BRIDGE=1 e2e_start_wayland_textwin --wm-class org.gnome.Nautilus --text "files" --select 0:5 \
  --copied-files "$list"
e2e_wait_until "the stand-in to be the activated window" focused_app_is org.gnome.Nautilus
get_selection
expected=$(file_paths_answer "$first" "$second")
[[ "$ANSWER" == "$expected" ]] || e2e_fail "answer: $ANSWER, expected $expected (log: $(cat "$log"))"
echo PASS
