#!/usr/bin/env bash
# On GNOME's compositor (headless mutter), inkpress types and pastes through mutter's remote
# desktop: text into a native GTK window, HTML beside its plain alternative, a PNG whose pixels
# are the source's; Control+A; the earlier clipboard text back about 900 ms later unless another
# program copied meanwhile, or at once when its input ends first; everything it offered, or
# put back, still pasteable after it exits; GNOME Terminal
# (VTE) pasted with its own chord; a character on a shift level typed. The clipboard is read by
# the GTK window under test.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/gnome_lib.sh"

dump="$e2e_temp_dir/content"
gnome_start_window --text "ab" --select 2:2 --dump "$dump"
inkpress_start

inkpress_request '{"type":"test_accessibility"}'
expect_success
expect_route_line "$INKPRESS_LOG"

# HTML beside the plain text; the clipboard held nothing before, so no restore follows, and
# the paste stays whole after the exit, served by the keeper (mutter alone would keep only its
# plain text).
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"bold","html":"<b>bold</b>"}]}'
expect_success
e2e_wait_until "the HTML paste's plain text in the window" e2e_file_equals "$dump" "abbold"
inkpress_stop
targets=$(clipboard_targets)
for type in text/html 'text/plain;charset=utf-8' text/plain UTF8_STRING; do
  grep -qxF "$type" <<<"$targets" || e2e_fail "$type not offered after the exit: $targets"
done
html=$(read_type text/html)
[[ "$html" == *"<b>bold</b>"* ]] || e2e_fail "the HTML did not outlive inkpress: $html"
clipboard_is "bold" || e2e_fail "plain alternative missing: $(clipboard_text)"
press_with_inkpress v '["ctrl"]'
e2e_wait_until "a paste after inkpress exited" e2e_file_equals "$dump" "abboldbold"
inkpress_start

# Plain text with characters that need care, then the deferred restore of the earlier text.
set_clipboard_elsewhere "earlier"
text='é ✓ "q" \ <tag>'
inkpress_request "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_text\",\"text\":$(json_string "$text")}]}"
expect_success
e2e_wait_until "the pasted text in the window" e2e_file_equals "$dump" "abboldbold$text"
e2e_wait_until "the earlier clipboard text to come back" clipboard_is "earlier"
restored_after=$(seconds_between "$(log_time_of "paste_text: completed successfully")" \
  "$(log_time_of "Deferred clipboard restore completed")")
at_least "$restored_after" 0.85 || e2e_fail "restored only ${restored_after}s after the paste"

# A text another program copies inside the restore window is left alone.
decisions() { grep -c -E "Skipping deferred clipboard restore|Deferred clipboard restore completed" "$INKPRESS_LOG" || true; }
before_decisions=$(decisions)
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"mine","wait_before_ms":0}]}'
expect_success
set_clipboard_elsewhere "copied by someone else"
restore_decided() { (($(decisions) > before_decisions)); }
e2e_wait_until "the restore decision" restore_decided
log_has "Skipping deferred clipboard restore: clipboard changed" ||
  e2e_fail "the restore did not leave the newer copy alone: $(tail -n 3 "$INKPRESS_LOG")"
clipboard_is "copied by someone else" || e2e_fail "the newer copy was replaced: $(clipboard_text)"

# Control+A selects everything, so the next paste replaces it.
inkpress_request '{"type":"execute","actions":[{"type":"key_press","key":"a","modifiers":["ctrl"]},{"type":"paste_text","text":"all new","wait_before_ms":0}]}'
expect_success
e2e_wait_until "the paste over the whole text" e2e_file_equals "$dump" "all new"
# A character on a shift level: mutter takes the Shift key from us, as from a keyboard.
inkpress_request '{"type":"execute","actions":[{"type":"key_press","key":"!","wait_before_ms":0}]}'
expect_success
e2e_wait_until "the typed character" e2e_file_equals "$dump" "all new!"

# The paste over the whole text puts the earlier text back first: a restore still pending would
# stand for the pastes that follow too, and bring that text back instead of the PNG.
e2e_wait_until "the earlier text back after the paste over the whole text" \
  clipboard_is "copied by someone else"

# A PNG, pixel for pixel; an image paste schedules no restore.
source_png="$e2e_temp_dir/source.png"
write_test_png "$source_png"
inkpress_request "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_image\",\"base64_data\":\"$(base64 -w0 "$source_png")\"}]}"
expect_success
clipboard_targets | grep -qx 'image/png' || e2e_fail "image/png not offered: $(clipboard_targets)"
read_type image/png >"$e2e_temp_dir/pasted.png"
same_pixels "$source_png" "$e2e_temp_dir/pasted.png" || e2e_fail "the PNG's pixels differ"

# The input ends before the restore is due: the earlier clipboard, the PNG, comes back before
# the exit, byte for byte, and stays pasteable, served by the keeper's own session.
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"last words","html":"<i>last words</i>","wait_before_ms":0}]}'
expect_success
e2e_wait_until "the last paste in the window" e2e_file_equals "$dump" "all new!last words"
inkpress_stop
log_has "Restoring the clipboard now: the process is about to exit" || e2e_fail "no restore at exit"
clipboard_targets | grep -qx 'image/png' || e2e_fail "no image after the exit: $(clipboard_targets)"
read_type image/png >"$e2e_temp_dir/after-exit.png"
cmp -s "$e2e_temp_dir/pasted.png" "$e2e_temp_dir/after-exit.png" ||
  e2e_fail "the PNG served after the exit is not the one on the clipboard before"

# GNOME Terminal (VTE) pastes with Control+Shift+V: Control+V would reach the program as ^V.
# Its server is started by the session bus, which passes it the locale it insists on.
dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.UpdateActivationEnvironment dict:string:string:LANG,C.UTF-8 >/dev/null
terminal_dump="$e2e_temp_dir/terminal"
: >"$terminal_dump"
LANG=C.UTF-8 gnome-terminal --wait -- sh -c "stty raw -echo; exec cat >'$terminal_dump'" \
  >"$e2e_temp_dir/terminal.log" 2>&1 &
e2e_cleanup_pids+=($!)
e2e_wait_until "GNOME Terminal to be the active application" active_application_is gnome-terminal-server
e2e_wait_until "the terminal's program to read raw input" pgrep -x -P "$(pgrep -n -f /usr/libexec/gnome-terminal-server)" cat
inkpress_start
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"to the terminal"}]}'
expect_success
e2e_wait_until "the paste in the terminal" e2e_file_equals "$terminal_dump" "to the terminal"
inkpress_stop
echo PASS
