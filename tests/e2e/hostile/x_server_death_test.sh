#!/usr/bin/env bash
# The X server dies while a request runs: inkpress answers that request with an error, keeps
# answering requests that need no display (ping) and exits 0 when its input ends; quillpick
# prints its answer and exits 0. Runs its own X server (the session harness's must not die).
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"
export XDG_RUNTIME_DIR="$e2e_temp_dir/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
owner_bin="${E2E_HOSTILE_OWNER:?E2E_HOSTILE_OWNER names the hostile_owner program}"

start_server() {
  : >"$e2e_temp_dir/display"
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$e2e_temp_dir/display" \
    </dev/null >/dev/null 2>&1 &
  SERVER_PID=$!
  e2e_cleanup_pids+=("$SERVER_PID")
  e2e_wait_until "the X server" grep -q . "$e2e_temp_dir/display"
  export DISPLAY=":$(head -n1 "$e2e_temp_dir/display")"
  e2e_wait_until "the display to answer" xdpyinfo
}
server_gone() { ! kill -0 "$SERVER_PID" 2>/dev/null; }
kill_server() {
  kill -KILL "$SERVER_PID"
  e2e_wait_until "the X server to die" server_gone
}
progress_arrived() { grep -q '"type":"progress"' "$INKPRESS_OUT"; }

# inkpress, in the middle of a request whose next action needs the display.
start_server
inkpress_start
printf '%s\n' '{"type":"execute","actions":[{"type":"wait","ms":300},{"type":"key_press","key":"b","wait_before_ms":0}]}' >&"$INKPRESS_IN"
e2e_wait_until "the request to begin" log_has "Executing action 0"
kill_server
INKPRESS_ANSWERS_SEEN=0
e2e_wait_until "the answer after the X server died" final_answer_arrived
answer=$(grep '"type":"done"' "$INKPRESS_OUT")
[[ "$answer" == *'"success":false'* && "$answer" == *'X server'* ]] ||
  e2e_fail "answer: $answer; log: $(tail -n 5 "$INKPRESS_LOG")"
INKPRESS_ANSWERS_SEEN=$(answer_count)
inkpress_request '{"type":"ping"}'
[[ "$INKPRESS_ANSWER" == '{"type":"pong"}' ]] || e2e_fail "ping after the X server died: $INKPRESS_ANSWER"
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"x","wait_before_ms":0}]}'
[[ "$INKPRESS_ANSWER" == *'"success":false'* ]] || e2e_fail "paste without a server: $INKPRESS_ANSWER"
inkpress_stop

# quillpick, in the middle of its clipboard read (the owner never answers).
start_server
: >"$e2e_temp_dir/owner.out"
"$owner_bin" silent >"$e2e_temp_dir/owner.out" 2>/dev/null &
e2e_wait_until "the silent owner" grep -q '^ready' "$e2e_temp_dir/owner.out"
"$quillpick_bin" get-selection >"$e2e_temp_dir/quillpick.out" 2>"$e2e_temp_dir/quillpick.log" &
pid=$!
e2e_wait_until "quillpick's copy route" grep -q "Starting CGEvent method" "$e2e_temp_dir/quillpick.log"
kill_server
exited() { ! kill -0 "$pid" 2>/dev/null; }
e2e_wait_until "quillpick to end after the X server died" exited
status=0
wait "$pid" || status=$?
answer=$(cat "$e2e_temp_dir/quillpick.out")
[[ "$answer" == '{"success":false,'* ]] || e2e_fail "quillpick answered: $answer"
((status == 0)) || e2e_fail "quillpick exited with status $status; log: $(cat "$e2e_temp_dir/quillpick.log")"
echo PASS
