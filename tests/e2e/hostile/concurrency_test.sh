#!/usr/bin/env bash
# Our processes running at once in one session take turns: two quillpicks never type into the
# document or into each other's chords, and a paste arriving during a copy waits for it.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"

document="$e2e_temp_dir/document"
NO_AT_BRIDGE=1 e2e_start_textwin --text "hello wide world" --select 6:10 --dump "$document"
e2e_wait_until "the window's first dump" e2e_file_equals "$document" "hello wide world"
set_clipboard_elsewhere "earlier"

expected='{"success":true,"text":"wide","method":"cgevent"}'
for round in $(seq 1 10); do
  "$quillpick_bin" get-selection >"$e2e_temp_dir/a.out" 2>>"$e2e_temp_dir/quillpick.log" &
  first=$!
  "$quillpick_bin" get-selection >"$e2e_temp_dir/b.out" 2>>"$e2e_temp_dir/quillpick.log" &
  second=$!
  wait "$first" "$second"
  for out in a b; do
    [[ "$(cat "$e2e_temp_dir/$out.out")" == "$expected" ]] ||
      e2e_fail "round $round: answer $(cat "$e2e_temp_dir/$out.out")"
  done
  e2e_file_equals "$document" "hello wide world" ||
    e2e_fail "round $round: the document became: $(cat "$document")"
  e2e_wait_until "the earlier text back after round $round" clipboard_is "earlier"
done

# A paste sent while a copy runs: the copy reads the selection, the paste lands after it.
inkpress_start
inkpress_request '{"type":"ping"}'
"$quillpick_bin" get-selection >"$e2e_temp_dir/a.out" 2>>"$e2e_temp_dir/quillpick.log" &
copy=$!
sleep 0.12
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"X","wait_before_ms":0}]}'
expect_success
wait "$copy"
[[ "$(cat "$e2e_temp_dir/a.out")" == "$expected" ]] ||
  e2e_fail "the copy during a paste answered $(cat "$e2e_temp_dir/a.out")"
e2e_wait_until "the paste in the document" e2e_file_equals "$document" "hello X world"
e2e_wait_until "the earlier text back after the paste's restore" clipboard_is "earlier"
inkpress_stop
echo PASS
