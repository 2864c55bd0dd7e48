#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end inkpress in order: the running request is answered, the
# process exits 0 and what it put on the clipboard stays pasteable (handed to the keeper).
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"

e2e_start_textwin --text ""
progress_arrived() { grep -q '"type":"progress"' "$INKPRESS_OUT"; }
done_arrived() { grep -q '"type":"done"' "$INKPRESS_OUT"; }

for signal in TERM INT HUP; do
  inkpress_start
  text="kept after SIG$signal"
  printf '%s\n' "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_text\",\"text\":\"$text\",\"wait_before_ms\":0},{\"type\":\"wait\",\"ms\":1500}]}" >&"$INKPRESS_IN"
  e2e_wait_until "the paste to finish" progress_arrived
  kill -s "$signal" "$INKPRESS_PID"
  e2e_wait_until "the answer after SIG$signal" done_arrived
  grep -q '"type":"done","success":true' "$INKPRESS_OUT" ||
    e2e_fail "SIG$signal: answer $(cat "$INKPRESS_OUT")"
  e2e_wait_until "inkpress to exit after SIG$signal" inkpress_exited
  status=0
  wait "$INKPRESS_PID" || status=$?
  ((status == 0)) || e2e_fail "SIG$signal: exit status $status"
  e2e_wait_until "the pasted text kept after SIG$signal" clipboard_is "$text"
done
echo PASS
