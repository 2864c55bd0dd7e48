#!/usr/bin/env bash
# quillpick on GNOME's compositor (headless mutter): access is granted (mutter's remote desktop
# takes our keys); the accessibility route reads the application whose frame is ACTIVE; without
# an accessibility bridge the copy route presses the copy shortcut on a remote-desktop keyboard
# and puts the earlier text back; a file manager (told by its name on the accessibility bus)
# gets the file-path route. The clipboard is read by the GTK window under test.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/gnome_lib.sh"

log="$e2e_temp_dir/quillpick.log"
get_selection() {
  : >"$log"
  ANSWER=$("$quillpick_bin" get-selection 2>"$log") || e2e_fail "exit status $? (log: $(cat "$log"))"
}

answer=$("$quillpick_bin" check-accessibility 2>"$log")
[[ "$answer" == '{"success":true,"granted":true}' ]] ||
  e2e_fail "mutter's remote desktop takes keys, yet: $answer (log: $(cat "$log"))"
expect_route_line "$log"

# Accessibility route: the exact text, the clipboard untouched.
gnome_start_window --title "a11y" --text "pick  these words out" --select 6:17
set_clipboard_elsewhere "earlier"
get_selection
[[ "$ANSWER" == '{"success":true,"text":"these words","method":"accessibility"}' ]] ||
  e2e_fail "accessibility answer: $ANSWER (log: $(cat "$log"))"
clipboard_is "earlier" || e2e_fail "the accessibility route touched the clipboard"
kill "$TEXTWIN_PID"

# Copy route: no accessibility bridge in the application.
NO_AT_BRIDGE=1 gnome_start_window --text "hello wide world" --select 6:10
set_clipboard_elsewhere "earlier"
get_selection
[[ "$ANSWER" == '{"success":true,"text":"wide","method":"cgevent"}' ]] ||
  e2e_fail "copy-route answer: $ANSWER (log: $(cat "$log"))"
e2e_wait_until "the earlier text back after quillpick exited" clipboard_is "earlier"
kill "$TEXTWIN_PID"

# A file manager stand-in (named like one on the accessibility bus) copies two files.
first="$e2e_temp_dir/a b ü.txt"
second="$e2e_temp_dir/second.txt"
touch "$first" "$second"
gnome_start_window --wm-class org.gnome.Nautilus --text "files" --select 0:5 \
  --uri-list "$first" --uri-list "$second"
e2e_wait_until "the stand-in to be the active application" active_application_is org.gnome.Nautilus
get_selection
expected=$(file_paths_answer "$first" "$second")
[[ "$ANSWER" == "$expected" ]] || e2e_fail "answer: $ANSWER, expected $expected (log: $(cat "$log"))"
echo PASS
