# Helpers for the tests that drive the real inkpress and quillpick binaries inside a session.
# Source after the harness library:
#   source "$(dirname "$0")/../harness/lib.sh"; source "$(dirname "$0")/programs_lib.sh"

inkpress_bin="${E2E_BIN_DIR:?E2E_BIN_DIR names build/bin}/inkpress"
quillpick_bin="$E2E_BIN_DIR/quillpick"

# The clipboard's plain text (empty when nobody offers one).
clipboard_text() { xclip -selection clipboard -o 2>/dev/null; }
clipboard_is() { [[ "$(clipboard_text; echo x)" == "$1x" ]]; }
clipboard_targets() { xclip -selection clipboard -o -t TARGETS 2>/dev/null; }

# Sets the clipboard from another program, as a user's copy would. xclip stays in the
# background serving it until someone else takes the selection.
set_clipboard_elsewhere() {
  printf '%s' "$1" | xclip -selection clipboard -i
  e2e_wait_until "xclip to own the clipboard" clipboard_is "$1"
}

# Runs CMD without our end of inkpress's input: a server it leaves behind (wl-copy forks one,
# a clipboard owner runs on) would otherwise keep inkpress from ever seeing the end of its input.
without_inkpress_input() {
  if [[ -n "${INKPRESS_IN:-}" ]]; then
    eval '"$@"' "${INKPRESS_IN}>&-"
  else
    "$@"
  fi
}

# Starts inkpress with its stdin on a pipe of ours. Answers go to $INKPRESS_OUT, log lines to
# $INKPRESS_LOG.
inkpress_start() {
  INKPRESS_OUT="$e2e_temp_dir/inkpress.out"
  INKPRESS_LOG="$e2e_temp_dir/inkpress.log"
  local input="$e2e_temp_dir/inkpress.in"
  rm -f "$input"
  mkfifo "$input"
  : >"$INKPRESS_OUT"
  "$inkpress_bin" <"$input" >"$INKPRESS_OUT" 2>"$INKPRESS_LOG" &
  INKPRESS_PID=$!
  e2e_cleanup_pids+=("$INKPRESS_PID")
  exec {INKPRESS_IN}>"$input"
  INKPRESS_ANSWERS_SEEN=0
}

# Ends inkpress's stdin and waits for it to exit.
inkpress_stop() {
  exec {INKPRESS_IN}>&-
  inkpress_reap "its input ended"
}

# Sends SIGNAL (TERM, INT, HUP) to inkpress and waits for it to exit; STOP_TOOK holds the
# seconds from the signal to the exit (polled every 50 ms).
inkpress_signal() {
  local sent
  sent=$(now)
  kill -s "$1" "$INKPRESS_PID"
  inkpress_reap "SIG$1"
  STOP_TOOK=$(seconds_between "$sent" "$(now)")
  exec {INKPRESS_IN}>&-
}

# Waits for inkpress to exit after WHAT and checks its status.
inkpress_reap() {
  e2e_wait_until "inkpress to exit after $1" inkpress_exited
  local status=0
  wait "$INKPRESS_PID" || status=$?
  # Gone now: the harness's clean-up must not try to stop it (a failed kill fails the test).
  local remaining=() pid
  for pid in "${e2e_cleanup_pids[@]}"; do
    [[ "$pid" == "$INKPRESS_PID" ]] || remaining+=("$pid")
  done
  e2e_cleanup_pids=("${remaining[@]}")
  ((status == 0)) || e2e_fail "inkpress exited with status $status"
}
inkpress_exited() { ! kill -0 "$INKPRESS_PID" 2>/dev/null; }

answer_count() { wc -l <"$INKPRESS_OUT"; }
final_answer_arrived() {
  tail -n +$((INKPRESS_ANSWERS_SEEN + 1)) "$INKPRESS_OUT" | grep -q -E '"type":"(done|pong)"'
}

# Sends one request line and waits for its final answer; INKPRESS_ANSWER holds that line.
inkpress_request() {
  printf '%s\n' "$1" >&"$INKPRESS_IN"
  e2e_wait_until "inkpress's answer to $1" final_answer_arrived
  local line
  line=$(awk -v seen="$INKPRESS_ANSWERS_SEEN" 'NR > seen && /"type":"(done|pong)"/ { print NR; exit }' \
    "$INKPRESS_OUT")
  INKPRESS_ANSWER=$(sed -n "${line}p" "$INKPRESS_OUT")
  INKPRESS_ANSWERS_SEEN=$line
}

expect_success() {
  [[ "$INKPRESS_ANSWER" == '{"type":"done","success":true,"error":null}' ]] ||
    e2e_fail "request failed: $INKPRESS_ANSWER (log: $(tail -n 5 "$INKPRESS_LOG"))"
}

# A JSON string literal of $1 (for texts with quotes, backslashes or line breaks).
json_string() { /usr/bin/python3 -c 'import json,sys; print(json.dumps(sys.argv[1]))' "$1"; }

# The value of one member of a JSON object line, as JSON.
json_member() {
  /usr/bin/python3 -c 'import json,sys; print(json.dumps(json.loads(sys.argv[1]).get(sys.argv[2])))' \
    "$1" "$2"
}

log_has() { grep -q -F -- "$1" "$INKPRESS_LOG"; }

# Seconds since the epoch with fractions.
now() { date +%s.%N; }
seconds_between() { /usr/bin/python3 -c 'import sys; print(f"{float(sys.argv[2]) - float(sys.argv[1]):.3f}")' "$1" "$2"; }
at_least() { /usr/bin/python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) >= float(sys.argv[2]) else 1)' "$1" "$2"; }

# The keyboard's locked layout group (0 = the first layout), read through XKB.
current_layout_group() {
  /usr/bin/python3 - <<'PY'
import ctypes
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = x11.XOpenDisplay(None)
state = (ctypes.c_ubyte * 32)()  # XkbStateRec; its first member is the group
x11.XkbGetState(ctypes.c_void_p(display), 0x100, state)  # XkbUseCoreKbd
print(state[0])
PY
}

# quillpick's answer for these file paths; slashes escaped, as the system's JSON encoder does.
file_paths_answer() {
  /usr/bin/python3 -c '
import json, sys
answer = {"success": True, "method": "cgevent", "file_paths": sys.argv[1:]}
print(json.dumps(answer, ensure_ascii=False, separators=(",", ":")).replace("/", "\\/"))
' "$@"
}

# The lines of an x-special/gnome-copied-files list without its "copy"/"cut" line, the first
# entry a plain path (no ":"), as some file managers write it; into FILE.
copied_files_without_operation() {
  local file=$1
  shift
  printf '%s\n' "$@" >"$file"
}

# Writes a 61x37 RGBA PNG to PATH whose pixels differ one from the next (alpha included).
write_test_png() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from PIL import Image
image = Image.new("RGBA", (61, 37))
image.putdata([(x * 4, y * 6, (x * y) % 256, 255 if (x + y) % 3 else 128)
               for y in range(37) for x in range(61)])
image.save(sys.argv[1])
PY
}

# True when the two image files decode to the same size and RGBA pixels.
same_pixels() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from PIL import Image
source, pasted = (Image.open(path).convert("RGBA") for path in sys.argv[1:3])
sys.exit(0 if source.size == pasted.size and source.tobytes() == pasted.tobytes() else 1)
PY
}
