#!/usr/bin/env bash
# The main job: installs what is missing, builds, and shows both programs at work in a private
# desktop session (Xvfb, D-Bus, accessibility bus, window manager):
#   1. a text window starts;
#   2. inkpress pastes a text into it and presses Control+A (select all);
#   3. quillpick reads the selection back;
#   4. both programs' answers are printed and a screenshot is saved to out/demo.png.
# Exits 0 when the selection quillpick read is the text the window shows.
#
#   scripts/demo.sh wayland   the same in a headless sway session (a native Wayland window, the
#                             virtual keyboard and data control; no screenshot)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="$root/build/bin"
out="$root/out"
deadline=${DEMO_DEADLINE:-15}

log() { echo "[demo] $*" >&2; }
fail() {
  echo "[demo] FAILED: $*" >&2
  exit 1
}

# Polls CONDITION... until it holds, or fails after the deadline.
wait_until() {
  local what=$1
  shift
  local until=$((SECONDS + deadline))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < until)) || fail "timed out after ${deadline}s waiting for $what"
    sleep 0.05
  done
}

file_has_line() { grep -q -x -- "$2" "$1"; }
file_has_final_answer() { grep -q '"type":"done"' "$1"; }

# Runs inside the session that with-session.sh sets up.
inside_session() {
  local display_server=${1:-x11}
  work=$(mktemp -d "${TMPDIR:-/tmp}/demo.XXXXXX")
  window_pid="" inkpress_pid=""
  trap 'kill $window_pid $inkpress_pid 2>/dev/null; rm -rf "$work"' EXIT

  log "starting the text window"
  local backend=x11
  [[ "$display_server" == wayland ]] && backend=wayland
  GDK_BACKEND=$backend "$bin/e2e_textwin" --title "inkpress + quillpick demo" --text "Before the demo. " \
    --select 17:17 --dump "$work/content" >"$work/window.out" 2>"$work/window.err" &
  window_pid=$!
  wait_until "the text window" file_has_line "$work/window.out" ready

  log "sending inkpress a request: paste a text, then press Control+A"
  mkfifo "$work/inkpress.in"
  "$bin/inkpress" <"$work/inkpress.in" >"$work/inkpress.out" 2>"$work/inkpress.log" &
  inkpress_pid=$!
  exec {to_inkpress}>"$work/inkpress.in"
  local request='{"type":"execute","actions":[{"type":"paste_text","text":"Pasted by inkpress: hello, world!"},{"type":"key_press","key":"a","modifiers":["ctrl"]}]}'
  printf '%s\n' "$request" >&"$to_inkpress"
  wait_until "inkpress's answer" file_has_final_answer "$work/inkpress.out"
  local expected="Before the demo. Pasted by inkpress: hello, world!"
  wait_until "the pasted text in the window" grep -q -F -x -- "$expected" "$work/content"

  log "asking quillpick for the selection"
  local selection
  selection=$("$bin/quillpick" get-selection 2>"$work/quillpick.log")

  local screenshot="$out/demo.png"
  if [[ "$display_server" == wayland ]]; then
    screenshot="(none: the Wayland session has no screen capture)"
  else
    mkdir -p "$out"
    import -window root "$out/demo.png"
  fi

  exec {to_inkpress}>&-
  wait "$inkpress_pid" || true
  inkpress_pid=""

  echo "inkpress request:   $request"
  echo "inkpress answered:"
  sed 's/^/  /' "$work/inkpress.out"
  echo "quillpick get-selection answered:"
  echo "  $selection"
  echo "window content:     $(cat "$work/content")"
  echo "screenshot:         $screenshot"

  grep -q -x '{"type":"done","success":true,"error":null}' "$work/inkpress.out" ||
    fail "inkpress did not succeed; its log: $(tail -n 5 "$work/inkpress.log")"
  local want
  want=$(/usr/bin/python3 -c 'import json,sys; print(json.dumps(sys.argv[1], ensure_ascii=False).replace("/", "\\/"))' "$expected")
  [[ "$selection" == '{"success":true,"text":'"$want"',"method":'* ]] ||
    fail "quillpick did not read the selection; its log: $(tail -n 5 "$work/quillpick.log")"
  log "done"
}

if [[ "${1:-}" == --inside-session ]]; then
  inside_session "${2:-x11}"
  exit 0
fi

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
# A slow or busy machine gets more time to start the session's servers.
if [[ "${1:-}" == wayland ]]; then
  E2E_A11Y=1 E2E_BIN_DIR="$bin" E2E_SESSION_DEADLINE=${E2E_SESSION_DEADLINE:-30} \
    "$root/tests/e2e/harness/with-wayland-session.sh" "$root/scripts/demo.sh" --inside-session wayland
  exit 0
fi
E2E_A11Y=1 E2E_SESSION_DEADLINE=${E2E_SESSION_DEADLINE:-30} \
  "$root/tests/e2e/harness/with-session.sh" "$root/scripts/demo.sh" --inside-session
