#!/usr/bin/env bash
# quillpick reads the selection of an application without an accessibility bridge through a
# synthesized copy, and the clipboard holds the earlier text again after it exits.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/programs_lib.sh"

NO_AT_BRIDGE=1 e2e_start_textwin --text "hello wide world" --select 6:10
set_clipboard_elsewhere "earlier"
answer=$("$quillpick_bin" get-selection 2>"$e2e_temp_dir/quillpick.log")
[[ "$answer" == '{"success":true,"text":"wide","method":"cgevent"}' ]] ||
  e2e_fail "answer: $answer; log: $(cat "$e2e_temp_dir/quillpick.log")"
e2e_wait_until "the earlier text back after quillpick exited" clipboard_is "earlier"

# Nothing selected: the copy leaves no text and quillpick says so.
xdotool key ctrl+End
answer=$("$quillpick_bin" get-selection 2>>"$e2e_temp_dir/quillpick.log")
[[ "$answer" == '{"success":false,"error":"No text selected or could not copy"}' ]] ||
  e2e_fail "answer without a selection: $answer"
e2e_wait_until "the earlier text back after the failed copy" clipboard_is "earlier"
echo PASS
