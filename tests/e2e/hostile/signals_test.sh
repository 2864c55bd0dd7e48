#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP stop inkpress in order: the running request ends at its next
# action or pause, answered with an error naming the signal, and nothing still queued is typed;
# the process exits 0 at once. A paste of ours that replaced the user's clipboard text gives it
# back before the exit (xclip reads it afterwards); with nothing to give back, what inkpress
# pasted stays pasteable (handed to the keeper).
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"

# Generous beside the 5 s wait that a stop must cut short; the figures are printed.
exit_limit=2.5
dump="$e2e_temp_dir/content"
e2e_start_textwin --text "" --dump "$dump"
typed=""
progress_arrived() { grep -q '"type":"progress"' "$INKPRESS_OUT"; }
within() { /usr/bin/python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < float(sys.argv[2]) else 1)' "$1" "$2"; }

# A signal during [paste, wait 5000, paste]. The session's clipboard is empty at first, so the
# first signal has nothing to give back; the later ones find the text xclip copied.
for signal in HUP TERM INT; do
  earlier=""
  if [[ "$signal" != HUP ]]; then
    earlier="copied before SIG$signal"
    set_clipboard_elsewhere "$earlier"
  fi
  inkpress_start
  first="first before SIG$signal"
  printf '%s\n' "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_text\",\"text\":\"$first\",\"wait_before_ms\":0},{\"type\":\"wait\",\"ms\":5000},{\"type\":\"paste_text\",\"text\":\"never typed\",\"wait_before_ms\":0}]}" >&"$INKPRESS_IN"
  e2e_wait_until "the first paste to finish" progress_arrived
  typed+="$first"
  e2e_wait_until "the first paste in the window" e2e_file_equals "$dump" "$typed"
  inkpress_signal "$signal"
  echo "SIG$signal during a wait: inkpress exited ${STOP_TOOK}s after the signal"
  within "$STOP_TOOK" "$exit_limit" || e2e_fail "SIG$signal: exit took ${STOP_TOOK}s"
  [[ "$(tail -n 1 "$INKPRESS_OUT")" == "{\"type\":\"done\",\"success\":false,\"error\":\"Stopped by SIG$signal\"}" ]] ||
    e2e_fail "SIG$signal: answers $(cat "$INKPRESS_OUT")"
  if [[ -n "$earlier" ]]; then
    clipboard_is "$earlier" || e2e_fail "SIG$signal: the clipboard holds '$(clipboard_text)'"
  else
    clipboard_is "$first" || e2e_fail "SIG$signal: the pasted text was not kept: '$(clipboard_text)'"
  fi
done
# A finished paste whose restore is not due yet: the signal brings the earlier text back at
# once rather than losing it.
set_clipboard_elsewhere "copied before the last paste"
inkpress_start
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"last paste","wait_before_ms":0}]}'
expect_success
inkpress_signal TERM
echo "SIGTERM inside the restore window: inkpress exited ${STOP_TOOK}s after the signal"
within "$STOP_TOOK" "$exit_limit" || e2e_fail "exit took ${STOP_TOOK}s"
# Also shows that none of the cut-short requests typed anything later.
e2e_wait_until "the last paste in the window" e2e_file_equals "$dump" "${typed}last paste"
clipboard_is "copied before the last paste" || e2e_fail "the clipboard holds '$(clipboard_text)'"
log_has "Restoring the clipboard now: the process is about to exit" || e2e_fail "no restore at exit"
echo PASS
