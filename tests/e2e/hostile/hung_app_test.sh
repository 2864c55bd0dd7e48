#!/usr/bin/env bash
# quillpick against a hung application that takes the clipboard on Control+C and never answers:
# the copy route gives up within a few seconds (reads of an ownership that already timed out
# fail at once), and a termination signal mid-route still puts the earlier text back.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"
owner_bin="${E2E_HOSTILE_OWNER:?E2E_HOSTILE_OWNER names the hostile_owner program}"

: >"$e2e_temp_dir/owner.out"
"$owner_bin" hung-app >"$e2e_temp_dir/owner.out" 2>/dev/null &
e2e_cleanup_pids+=("$!")
e2e_wait_until "the hung application's window" grep -q '^ready' "$e2e_temp_dir/owner.out"
window=$(awk '{ print $2 }' "$e2e_temp_dir/owner.out")
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"

set_clipboard_elsewhere "earlier"
started=$(now)
answer=$("$quillpick_bin" get-selection 2>"$e2e_temp_dir/quillpick.log")
took=$(seconds_between "$started" "$(now)")
echo "quillpick against the hung application answered in ${took}s"
[[ "$answer" == '{"success":false,"error":"No text selected or could not copy"}' ]] ||
  e2e_fail "answer: $answer"
at_least 5.5 "$took" || e2e_fail "quillpick took ${took}s; log: $(cat "$e2e_temp_dir/quillpick.log")"
e2e_wait_until "the earlier text back" clipboard_is "earlier"

copy_sent() { grep -q "Sent Cmd+C" "$e2e_temp_dir/quillpick.log"; }
exited() { ! kill -0 "$1" 2>/dev/null; }
for signal in TERM INT HUP; do
  : >"$e2e_temp_dir/quillpick.log"
  "$quillpick_bin" get-selection >/dev/null 2>"$e2e_temp_dir/quillpick.log" &
  pid=$!
  e2e_wait_until "quillpick's copy shortcut" copy_sent
  sleep 0.3  # inside the reads of the hung application's clipboard
  kill -s "$signal" "$pid"
  e2e_wait_until "quillpick to end after SIG$signal" exited "$pid"
  status=0
  wait "$pid" || status=$?
  ((status == 0)) || e2e_fail "SIG$signal: exit status $status"
  e2e_wait_until "the earlier text back after SIG$signal" clipboard_is "earlier"
done
echo PASS
