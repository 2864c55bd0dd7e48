#!/usr/bin/env bash
# On sway (and KWin), inkpress pastes text into native Wayland windows (a GTK text view and a
# terminal: foot, or Konsole), offers HTML beside its plain alternative, puts the earlier
# clipboard text back about 900 ms later unless another program copied meanwhile, or at once
# when its input ends first, and leaves the clipboard pasteable after it exits.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

dump="$e2e_temp_dir/content"
e2e_start_wayland_textwin --text "ab" --select 2:2 --dump "$dump"
# Another program that copies as soon as it sees the text "mine" on the clipboard (started
# before inkpress, so nothing it starts holds inkpress's input open).
wl-paste --no-newline --watch sh -c '[ "$(cat)" = mine ] && printf %s "copied by someone else" | wl-copy -t text/plain' &
e2e_cleanup_pids+=($!)
inkpress_start

# HTML beside the plain text; the clipboard held no text before, so no restore follows.
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"bold","html":"<b>bold</b>"}]}'
expect_success
expect_route_line "$INKPRESS_LOG"
e2e_wait_until "the HTML paste's plain text in the window" e2e_file_equals "$dump" "abbold"
for type in text/html 'text/plain;charset=utf-8' text/plain UTF8_STRING STRING TEXT; do
  clipboard_targets | grep -qxF "$type" || e2e_fail "$type not offered: $(clipboard_targets)"
done
html=$(wl-paste --no-newline -t text/html)
[[ "$html" == *"<b>bold</b>"* ]] || e2e_fail "unexpected HTML: $html"
clipboard_is "bold" || e2e_fail "plain alternative missing: $(clipboard_text)"

# Plain text with characters that need care, then the deferred restore of the earlier text.
set_clipboard_elsewhere "earlier"
text='é ✓ "q" \ <tag>'
inkpress_request "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_text\",\"text\":$(json_string "$text")}]}"
expect_success
e2e_wait_until "the pasted text in the window" e2e_file_equals "$dump" "abbold$text"
e2e_wait_until "the earlier clipboard text to come back" clipboard_is "earlier"
# Timed by inkpress's own log, which a loaded machine does not delay the way polling is.
restored_after=$(seconds_between "$(log_time_of "paste_text: completed successfully")" \
  "$(log_time_of "Deferred clipboard restore completed")")
at_least "$restored_after" 0.85 || e2e_fail "restored only ${restored_after}s after the paste"

# A text copied by another program inside the window is left alone. The watcher copies as soon
# as it sees our text; on a loaded machine its copy may still land after the restore window,
# so the attempt is repeated until the copy came first.
restore_decided() { (($(grep -c -E "Skipping deferred clipboard restore|Deferred clipboard restore completed" "$INKPRESS_LOG") > decisions)); }
skipped=0
for attempt in 1 2 3; do
  set_clipboard_elsewhere "earlier"
  decisions=$(grep -c -E "Skipping deferred clipboard restore|Deferred clipboard restore completed" "$INKPRESS_LOG" || true)
  inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"mine","wait_before_ms":0}]}'
  expect_success
  e2e_wait_until "the restore decision" restore_decided
  e2e_wait_until "the other program's copy" clipboard_is "copied by someone else"
  if log_has "Skipping deferred clipboard restore: clipboard changed (current_len=22, expected_len=4)"; then
    skipped=1
    break
  fi
done
((skipped)) || e2e_fail "the other program's copy never landed inside the restore window"

# The input ends before the restore is due: the earlier text comes back before the exit, not
# ~900 ms later (the process is gone by then), and stays pasteable, served by the keeper.
before=$(cat "$dump")
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"last words","wait_before_ms":0}]}'
expect_success
inkpress_stop
clipboard_is "copied by someone else" || e2e_fail "not restored at exit: '$(clipboard_text)'"
log_has "Restoring the clipboard now: the process is about to exit" || e2e_fail "no restore at exit"
e2e_wait_until "the last paste in the window" e2e_file_equals "$dump" "${before}last words"
press_with_inkpress v '["ctrl"]'
e2e_wait_until "a paste after inkpress exited" e2e_file_equals "$dump" "${before}last wordscopied by someone else"

# A terminal (foot, or Konsole on KDE) pastes with Control+Shift+V (Control+V would reach the
# program as ^V). Where the compositor lists no windows to us (E2E_FRONTMOST=accessibility), the
# terminal is the frontmost application once its frame is ACTIVE on the accessibility bus.
terminal_dump="$e2e_temp_dir/terminal"
start_raw_terminal "$terminal_dump"
if [[ "${E2E_FRONTMOST:-}" == accessibility ]]; then
  e2e_wait_until "the terminal to be the active application" active_application_is "${E2E_TERMINAL:-foot}"
fi
inkpress_start
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"in a terminal","wait_before_ms":0}]}'
expect_success
e2e_wait_until "the text in the terminal" e2e_file_equals "$terminal_dump" "in a terminal"
inkpress_stop
echo PASS
