# Helpers for end-to-end test scripts that run inside with-session.sh. Source it:
#   source "$(dirname "$0")/../harness/lib.sh"
# Every wait is a condition with a deadline (E2E_DEADLINE seconds, default 20).

e2e_deadline=${E2E_DEADLINE:-20}
e2e_temp_dir=$(mktemp -d "${TMPDIR:-/tmp}/e2e-test.XXXXXX")
e2e_cleanup_pids=()

# Runs on exit, also under set -e: a process that has already ended must not fail the test.
e2e_cleanup() {
  local pid
  for pid in "${e2e_cleanup_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$e2e_temp_dir"
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Polls CONDITION... until it succeeds; fails the test with DESCRIPTION after the deadline.
#   e2e_wait_until DESCRIPTION CONDITION [ARGS...]
e2e_wait_until() {
  local description=$1
  shift
  local until=$((SECONDS + e2e_deadline))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < until)) || e2e_fail "timed out after ${e2e_deadline}s waiting for $description"
    sleep 0.05
  done
}

e2e_file_equals() { [[ -f "$1" && "$(cat "$1"; echo x)" == "$2x" ]]; }

# The pid written in the _NET_WM_PID of the active window, or nothing.
e2e_active_window_pid() {
  local window
  window=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
  [[ -n "$window" && "$window" != 0x0 ]] || return 1
  xprop -id "$window" _NET_WM_PID | sed -n 's/.* = \([0-9]*\)$/\1/p'
}

e2e_active_window_is() { [[ "$(e2e_active_window_pid)" == "$1" ]]; }

# Starts the test text window with ARGS, waits until it reports itself mapped and focused and
# the window manager names it active. Sets TEXTWIN_PID; the window is closed when the test ends.
#   e2e_start_textwin [--title T] [--text T] [--select S:E] [--dump FILE] ...
e2e_start_textwin() {
  local out="$e2e_temp_dir/textwin.$RANDOM.out"
  : >"$out"
  "${E2E_TEXTWIN:?E2E_TEXTWIN names the e2e_textwin program}" "$@" >"$out" &
  TEXTWIN_PID=$!
  e2e_cleanup_pids+=("$TEXTWIN_PID")
  e2e_wait_until "the text window to be ready" grep -qx ready "$out"
  if xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; then
    e2e_wait_until "the text window to be active" e2e_active_window_is "$TEXTWIN_PID"
  fi
}
