#!/usr/bin/env bash
# inkpress pastes text (plain and with HTML) into a running application, puts the earlier
# clipboard text back about 900 ms later unless another program copied meanwhile, or at once
# when its input ends first, and leaves the clipboard pasteable after it exits.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/programs_lib.sh"

dump="$e2e_temp_dir/content"
e2e_start_textwin --text "ab" --select 2:2 --dump "$dump"
inkpress_start

# HTML beside the plain text. The clipboard held no text before, so no restore follows and the
# offered forms can be inspected at leisure.
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"bold","html":"<b>bold</b>"}]}'
expect_success
e2e_wait_until "the HTML paste's plain text in the window" e2e_file_equals "$dump" "abbold"
clipboard_targets | grep -qx 'text/html' || e2e_fail "text/html not offered: $(clipboard_targets)"
html=$(xclip -selection clipboard -o -t text/html)
[[ "$html" == *"<body><b>bold</b></body>"* ]] || e2e_fail "unexpected HTML: $html"
clipboard_is "bold" || e2e_fail "plain alternative missing: $(clipboard_text)"

# Plain text with characters that need care, then the deferred restore of the earlier text.
set_clipboard_elsewhere "earlier"
text='é ✓ "q" \ <tag>'
inkpress_request "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_text\",\"text\":$(json_string "$text")}]}"
done_at=$(now)
expect_success
e2e_wait_until "the pasted text in the window" e2e_file_equals "$dump" "abbold$text"
e2e_wait_until "the earlier clipboard text to come back" clipboard_is "earlier"
restored_after=$(seconds_between "$done_at" "$(now)")
at_least "$restored_after" 0.7 || e2e_fail "restored only ${restored_after}s after the paste"
log_has "Deferred clipboard restore completed (restored 7 chars after idle window)" ||
  e2e_fail "no restore line in the log"

# A text copied by another program inside the window is left alone.
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"mine"}]}'
expect_success
set_clipboard_elsewhere "copied by someone else"
e2e_wait_until "the restore to be skipped" log_has "Skipping deferred clipboard restore: clipboard changed (current_len=22, expected_len=4)"
clipboard_is "copied by someone else" || e2e_fail "the other program's text was replaced"

# The input ends before the restore is due: the earlier text comes back before the exit, not
# ~900 ms later (the process is gone by then), and stays pasteable, served by the keeper.
before=$(cat "$dump")
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"last words","wait_before_ms":0}]}'
expect_success
inkpress_stop
clipboard_is "copied by someone else" || e2e_fail "not restored at exit: '$(clipboard_text)'"
log_has "Restoring the clipboard now: the process is about to exit" || e2e_fail "no restore at exit"
e2e_wait_until "the last paste in the window" e2e_file_equals "$dump" "${before}last words"
xdotool key ctrl+v
e2e_wait_until "a paste after inkpress exited" e2e_file_equals "$dump" "${before}last wordscopied by someone else"
echo PASS
