#!/usr/bin/env bash
# Misbehaving clipboard owners cannot hold up either program, swell its memory or get a damaged
# text restored: inkpress's paste (which reads the text to restore) and quillpick's copy route
# (which reads the text to put back) answer in bounded time, and nothing that is not a proper
# text is written back.
#   Table: mode | inkpress answer within (s) | inkpress peak RSS under (MB) | quillpick within (s)
# An owner that keeps sending is given up on at the read cap (512 MiB), not after a fixed time:
# endless-incr takes as long as the X server needs to pass that much (~20 s on a busy machine).
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"
owner_bin="${E2E_HOSTILE_OWNER:?E2E_HOSTILE_OWNER names the hostile_owner program}"

cases=(
  "silent           5 100 6"
  "stalled-incr     5 100 6"
  "endless-incr     90 700 90"
  "format32         3 100 4"
  "invalid-utf8     3 100 4"
  "garbage-targets  5 100 6"
)

# E2E_HOSTILE_ONLY="mode ..." runs only those rows (for measuring by hand).
if [[ -n "${E2E_HOSTILE_ONLY:-}" ]]; then
  selected=()
  for row in "${cases[@]}"; do
    [[ " $E2E_HOSTILE_ONLY " == *" ${row%% *} "* ]] && selected+=("$row")
  done
  cases=("${selected[@]}")
fi

owner_ready() { grep -q '^ready' "$e2e_temp_dir/owner.out"; }
start_owner() {
  : >"$e2e_temp_dir/owner.out"
  "$owner_bin" "$1" >"$e2e_temp_dir/owner.out" 2>/dev/null &
  OWNER_PID=$!
  e2e_cleanup_pids+=("$OWNER_PID")
  e2e_wait_until "the $1 owner to own the clipboard" owner_ready
}
stop_owner() { kill "$OWNER_PID" 2>/dev/null || true; }
peak_rss_mb() { awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$1/status"; }
within() { at_least "$2" "$1"; }

# A window with a selection to copy; inkpress's pastes replace it, so each row starts a new one.
fresh_window() {
  [[ -z "${TEXTWIN_PID:-}" ]] || kill "$TEXTWIN_PID" 2>/dev/null || true
  NO_AT_BRIDGE=1 e2e_start_textwin --text "hello wide world" --select 6:10
}

for row in "${cases[@]}"; do
  read -r mode paste_limit rss_limit copy_limit <<<"$row"
  e2e_deadline=$((paste_limit > 20 ? paste_limit : 20))

  # inkpress: the paste reads the clipboard's text first, to restore it later.
  fresh_window
  start_owner "$mode"
  inkpress_start
  started=$(now)
  inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"pasted","wait_before_ms":0}]}'
  took=$(seconds_between "$started" "$(now)")
  rss=$(peak_rss_mb "$INKPRESS_PID")
  expect_success
  echo "$mode: inkpress answered in ${took}s, peak RSS ${rss} MB"
  within "$took" "$paste_limit" || e2e_fail "$mode: inkpress took ${took}s (limit ${paste_limit}s)"
  ((rss < rss_limit)) || e2e_fail "$mode: inkpress peak RSS ${rss} MB (limit ${rss_limit} MB)"
  # Nothing proper was saved, so nothing is written back over the paste.
  sleep 1.2
  clipboard_is "pasted" || e2e_fail "$mode: the restore wrote back '$(clipboard_text)'"
  inkpress_stop
  stop_owner

  # quillpick: the copy route reads the clipboard's text first, to put it back afterwards.
  fresh_window
  start_owner "$mode"
  started=$(now)
  answer=$("$quillpick_bin" get-selection 2>"$e2e_temp_dir/quillpick.log")
  took=$(seconds_between "$started" "$(now)")
  echo "$mode: quillpick answered in ${took}s"
  [[ "$answer" == '{"success":true,"text":"wide","method":"cgevent"}' ]] ||
    e2e_fail "$mode: quillpick answered $answer; log: $(cat "$e2e_temp_dir/quillpick.log")"
  within "$took" "$copy_limit" || e2e_fail "$mode: quillpick took ${took}s (limit ${copy_limit}s)"
  stop_owner
done
echo PASS
