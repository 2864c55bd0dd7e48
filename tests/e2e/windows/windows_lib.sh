# Helpers for the Windows tests, which run inside wine_session.sh. Source after the harness and
# programs libraries:
#   source "$(dirname "$0")/../harness/lib.sh"
#   source "$(dirname "$0")/../programs/programs_lib.sh"
#   source "$(dirname "$0")/windows_lib.sh"
# programs_lib's inkpress and clipboard helpers then drive the Windows executables under Wine
# (xclip reads and sets the clipboard from the X side, through Wine's clipboard bridge).

windows_bin=${E2E_WINDOWS_BIN_DIR:?E2E_WINDOWS_BIN_DIR names build-windows/bin}
testwin_exe="$windows_bin/e2e_testwin.exe"

# programs_lib starts "$inkpress_bin"; here that is the Windows executable under Wine.
windows_wrapper() {
  local wrapper="$e2e_temp_dir/$1"
  printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$windows_bin/$1.exe" >"$wrapper"
  chmod +x "$wrapper"
  echo "$wrapper"
}
inkpress_bin=$(windows_wrapper inkpress)
quillpick_bin=$(windows_wrapper quillpick)

windows_path() { winepath -w "$1" 2>/dev/null; }

# Starts the test window: testwin_start MODE KIND [TEXT START END] (see app/testwin.c), and waits
# until its control has the focus. TESTWIN_OUT holds the control's text from then on.
testwin_start() {
  local mode=$1 kind=$2
  shift 2
  TESTWIN_OUT="$e2e_temp_dir/testwin-$RANDOM.txt"
  local args=("$mode" "$kind" "$(windows_path "$TESTWIN_OUT")")
  if [[ $# -ge 1 ]]; then
    printf '%s' "$1" >"$TESTWIN_OUT.in"
    args+=("$(windows_path "$TESTWIN_OUT.in")" "${2:-0}" "${3:-0}")
  fi
  wine "$testwin_exe" "${args[@]}" </dev/null >/dev/null 2>&1 &
  TESTWIN_PID=$!
  e2e_cleanup_pids+=("$TESTWIN_PID")
  e2e_wait_until "the test window's control to have the focus" test -e "$TESTWIN_OUT.ready"
}

testwin_stop() { kill "$TESTWIN_PID" 2>/dev/null || true; }

# The control's text is exactly $1 (as Windows holds it: CR LF line ends).
testwin_text_is() { e2e_file_equals "$TESTWIN_OUT" "$1"; }

# Waits until the control's text is $2; the failure shows what it holds instead.
#   testwin_wait_text DESCRIPTION TEXT
testwin_wait_text() {
  local until=$((SECONDS + e2e_deadline))
  until testwin_text_is "$2"; do
    ((SECONDS < until)) ||
      e2e_fail "timed out after ${e2e_deadline}s waiting for $1: the window holds $(od -c "$TESTWIN_OUT" | head -4)"
    sleep 0.05
  done
}

# The clipboard's formats as Windows names them (one per line; "=N" after a 4-byte value).
windows_clipboard_formats() {
  local list="$e2e_temp_dir/formats.txt"
  rm -f "$list"
  wine "$testwin_exe" formats "$(windows_path "$list")" </dev/null >/dev/null 2>&1
  cat "$list"
}

# quillpick get-selection's answer in QUILLPICK_ANSWER, its log in $QUILLPICK_LOG.
quillpick_get_selection() {
  QUILLPICK_LOG="$e2e_temp_dir/quillpick.log"
  QUILLPICK_ANSWER=$("$quillpick_bin" get-selection 2>"$QUILLPICK_LOG" </dev/null | tr -d '\r')
}

expect_selection() {
  quillpick_get_selection
  [[ "$QUILLPICK_ANSWER" == "$1" ]] ||
    e2e_fail "get-selection answered $QUILLPICK_ANSWER, expected $1 (log: $(tail -n 8 "$QUILLPICK_LOG"))"
}
