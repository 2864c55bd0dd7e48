#!/usr/bin/env bash
# GNU Emacs (GTK), whose paste and copy keys are not Control+V / Control+C:
# - quillpick reads the selected region from Emacs's own PRIMARY, exactly, sending no key at
#   all (Control+C would start a command prefix and swallow the user's next key), the
#   clipboard untouched;
# - inkpress's text paste and the text of an HTML paste arrive (Shift+Insert yanks), nothing
#   else is typed, and Emacs's own copy, a text alone, comes back as one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness/lib.sh"
source "$here/../programs/programs_lib.sh"
source "$here/apps_lib.sh"

file="$e2e_temp_dir/notes.txt"
printf 'first line of notes\nsecond line\n' >"$file"

# Raw key events, whichever window has the focus.
events="$e2e_temp_dir/events"
stdbuf -oL xinput test-xi2 --root >"$events" &
e2e_cleanup_pids+=($!)
key_presses() { grep -c RawKeyPress "$events" || true; }
listener_ready() {
  xdotool key Shift_L
  [[ "$(key_presses)" -gt 0 ]]
}
e2e_wait_until "the key listener" listener_ready

start_app "emacs-e2e" emacs -Q --no-splash --eval '(setq frame-title-format "emacs-e2e")' "$file"

# The first line, marked from the start of the buffer to the end of the line.
select_with_keys "first line of notes" alt+less ctrl+space ctrl+e
presses_before=$(key_presses)
expect_accessibility_read "first line of notes" "the region"
grep -q "Terminal selection: got 19 chars from PRIMARY" "$quillpick_log" ||
  e2e_fail "the region was not read from Emacs's PRIMARY: $(cat "$quillpick_log")"
[[ "$(key_presses)" == "$presses_before" ]] || e2e_fail "quillpick pressed keys in Emacs"

# Emacs's own copy of the region (M-w), a text it also offers as COMPOUND_TEXT, as GTK and
# terminal programs do.
xdotool key alt+w
e2e_wait_until "Emacs's copy" clipboard_is "first line of notes"
clipboard_targets | grep -qx COMPOUND_TEXT || e2e_fail "no COMPOUND_TEXT: $(clipboard_targets)"

# Pastes at the start of the buffer, then the buffer saved: the file shows what arrived.
xdotool key ctrl+g alt+less
inkpress_start
inkpress_paste '{"type":"paste_text","text":"pasted ✓ "}'
inkpress_paste '{"type":"paste_text","text":"rich ","html":"<b>rich</b> "}'
inkpress_stop
# Emacs's copy is back as a text alone, read once and put back as a text was before whole
# clipboards were saved.
clipboard_is "first line of notes" || e2e_fail "Emacs's copy is not back: $(clipboard_text)"
log_has "Deferred clipboard restore completed (restored 19 chars after idle window)" ||
  e2e_fail "Emacs's copy was not put back as a text: $(grep -F restore "$INKPRESS_LOG")"
! log_has "Saved for the restore" || e2e_fail "Emacs's text was saved as more than a text"
xdotool key ctrl+x ctrl+s
expected=$'pasted ✓ rich first line of notes\nsecond line\n'
(app_wait_until "the saved buffer" e2e_file_equals "$file" "$expected") ||
  e2e_fail "the buffer holds $(od -c "$file" | head -n 5)"
echo PASS
