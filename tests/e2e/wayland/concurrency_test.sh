#!/usr/bin/env bash
# On sway, our processes running at once take turns as they do on X11: two quillpicks on the
# copy route (a GTK window without its accessibility bridge) both answer the selection and put
# the user's clipboard back, and a paste sent while a copy runs arrives, is never taken for the
# selection, and leaves the user's clipboard as it was. The second process starts 0, 0.05,
# 0.15 and 0.3 s after the first; each gap runs E2E_CONCURRENCY_ROUNDS rounds (default 3; 10
# for the full run) per pair. Every round is checked, and the test fails after the last one
# when any failed, with the count of rounds passed per pair and gap.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

rounds=${E2E_CONCURRENCY_ROUNDS:-3}
gaps=(0 0.05 0.15 0.3)
initial="hello wide world"
selection='{"success":true,"text":"wide","method":"cgevent"}'
# What a copy finds once the paste replaced the selection (the paste took the lock first).
nothing_selected='{"success":false,"error":"No text selected or could not copy"}'
document="$e2e_temp_dir/document"
qlog="$e2e_temp_dir/quillpick.log"
failures=0
summary=()

NO_AT_BRIDGE=1 e2e_start_wayland_textwin --text "$initial" --select 6:10 --dump "$document"
e2e_wait_until "the window's first dump" e2e_file_equals "$document" "$initial"
inkpress_start
inkpress_request '{"type":"ping"}'

round_failed() {
  echo "round failed: $*" >&2
  round_ok=0
}

# The window's text and selection as at the start, and the user's text on the clipboard.
reset_round() {
  if ! e2e_file_equals "$document" "$initial"; then
    kill -USR1 "$TEXTWIN_PID"
    e2e_wait_until "the window's text reset" e2e_file_equals "$document" "$initial"
  fi
  clipboard_is "earlier" || set_clipboard_elsewhere "earlier"
}

quillpick_into() { "$quillpick_bin" get-selection >"$e2e_temp_dir/$1.out" 2>>"$qlog"; }
answer_of() { cat "$e2e_temp_dir/$1.out"; }

# A wait that ends a round as failed, not the test: the rounds after it still count. What it
# waits for comes within about a second (the paste's restore), so a round that fails costs
# less than the harness's deadline.
round_deadline=${E2E_ROUND_DEADLINE:-8}
within_deadline() {
  local until=$((SECONDS + round_deadline))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < until)) || return 1
    sleep 0.05
  done
}

two_copies() {
  local gap=$1
  quillpick_into a &
  local first=$!
  sleep "$gap"
  quillpick_into b &
  local second=$!
  wait "$first" "$second" || round_failed "a quillpick exited with a failure status"
  local out
  for out in a b; do
    [[ "$(answer_of "$out")" == "$selection" ]] || round_failed "quillpick $out answered $(answer_of "$out")"
  done
  e2e_file_equals "$document" "$initial" || round_failed "the document became: $(cat "$document")"
  within_deadline clipboard_is "earlier" ||
    round_failed "the clipboard kept $(clipboard_text | head -c 40) instead of the user's text"
}

copy_and_paste() {
  local gap=$1
  quillpick_into a &
  local copy=$!
  sleep "$gap"
  inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"X","wait_before_ms":0}]}'
  [[ "$INKPRESS_ANSWER" == '{"type":"done","success":true,"error":null}' ]] ||
    round_failed "the paste answered $INKPRESS_ANSWER"
  wait "$copy" || round_failed "quillpick exited with a failure status"
  local answer
  answer=$(answer_of a)
  [[ "$answer" == "$selection" || "$answer" == "$nothing_selected" ]] ||
    round_failed "the copy answered $answer"
  within_deadline e2e_file_equals "$document" "hello X world" ||
    round_failed "the paste did not arrive: the document is $(cat "$document")"
  within_deadline clipboard_is "earlier" ||
    round_failed "the clipboard kept $(clipboard_text | head -c 40) instead of the user's text"
  if [[ "$answer" == "$selection" ]]; then copies_first=$((copies_first + 1)); fi
}

for pair in two_copies copy_and_paste; do
  for gap in "${gaps[@]}"; do
    passed=0
    copies_first=0
    for ((round = 1; round <= rounds; round++)); do
      reset_round
      round_ok=1
      "$pair" "$gap"
      if ((round_ok)); then passed=$((passed + 1)); fi
    done
    line="$pair gap ${gap}s: $passed of $rounds rounds passed"
    [[ "$pair" == copy_and_paste ]] && line+=" (the copy ran first in $copies_first)"
    summary+=("$line")
    echo "$line"
    failures=$((failures + rounds - passed))
  done
done

# The paste's restore waits for a copy that holds the session's lock (the lock file stands in
# for it here, so the copy surely spans the moment the restore is due): the copy empties the
# clipboard and later puts back what it found, and the restore must see neither half-way state.
reset_round
lock_file="$XDG_RUNTIME_DIR/desktop-input-$(printf '%s' "$WAYLAND_DISPLAY" | tr -c 'A-Za-z0-9._-' _).lock"
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"X","wait_before_ms":0}]}'
expect_success
# -o: wl-copy's server, which outlives the command, must not inherit the lock.
without_inkpress_input flock -o "$lock_file" sh -c 'wl-copy --clear; sleep 1.5; printf X | wl-copy'
e2e_wait_until "the earlier text back after the copy let go" clipboard_is "earlier"
log_has "Deferred clipboard restore completed" || e2e_fail "no restore: $(tail -n 3 "$INKPRESS_LOG")"

inkpress_stop
((failures == 0)) || e2e_fail "$failures rounds failed: $(printf '%s; ' "${summary[@]}")"
echo PASS
