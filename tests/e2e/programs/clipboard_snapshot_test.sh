#!/usr/bin/env bash
# Whatever the user had on the clipboard comes back whole, byte for byte, after inkpress's text
# paste and after quillpick's copy route: an image, HTML alone, a file list, and a Qt
# application's copy of text, HTML and an image at once (the application exits when it loses
# the clipboard, long before the restore). Also once the clipboard keeper serves it after the
# program exited, and when inkpress ends inside the restore window. A newer copy inside the
# restore window still wins, and a clipboard that held text alone comes back as before. Runs in
# an X11 session (peers: xclip, xdotool), a Wayland one (wl-copy, wl-paste, wtype), on KWin and
# on mutter (session_peers.sh); the Qt application is the same on all.
set -euo pipefail
here=$(dirname "$0")
source "$here/../harness/lib.sh"
source "$here/session_peers.sh"

# The earlier contents. The image is larger than an X request carries, so it moves in parts.
png="$e2e_temp_dir/picture.png"
/usr/bin/python3 - "$png" <<'PY'
import random, sys
from PIL import Image
pixels = random.Random(21).randbytes(640 * 480 * 4)
Image.frombytes("RGBA", (640, 480), pixels).save(sys.argv[1])
PY
html="$e2e_temp_dir/page.html"
printf '<p>caf\xc3\xa9 <b>bold</b> and <i>more</i></p>' >"$html"
uris="$e2e_temp_dir/files"
printf 'file:///tmp/a%%20b.txt\r\nfile:///tmp/c.txt\r\n' >"$uris"

owned_as() { clipboard_targets | grep -qxF "$1"; }
copy_elsewhere() {
  copy_file_as "$1" "$2"
  e2e_wait_until "$1 to be on the clipboard" owned_as "$1"
}
# A Qt application copies text, HTML and the image when a key is pressed in its window.
start_rich_owner() {
  local out="$e2e_temp_dir/owner.out"
  : >"$out"
  (
    [[ -z "${INKPRESS_IN:-}" ]] || eval "exec ${INKPRESS_IN}>&-"
    exec env QT_QPA_PLATFORM="$qt_platform" /usr/bin/python3 "$here/qt_rich_owner.py" \
      "rich text" "$html" "$png"
  ) >"$out" 2>>"$e2e_temp_dir/owner.log" &
  OWNER_PID=$!
  e2e_cleanup_pids+=("$OWNER_PID")
  e2e_wait_until "the Qt window to be active" grep -qx active "$out"
  copied() { press_a_key && sleep 0.2 && grep -qx ready "$out" && owned_as image/png; }
  e2e_wait_until "the Qt application's copy" copied
}

set_earlier() {
  case "$1" in
    image) copy_elsewhere image/png "$png" ;;
    html) copy_elsewhere text/html "$html" ;;
    uri-list) copy_elsewhere text/uri-list "$uris" ;;
    qt) start_rich_owner ;;
  esac
}
owner_gone() { ! kill -0 "$OWNER_PID" 2>/dev/null; }

dump="$e2e_temp_dir/content"
before="$e2e_temp_dir/before"
restores=0
kinds=(image html uri-list qt)
# On mutter only the focused window may read the clipboard, and the Qt application takes the
# focus from the reading window to copy.
[[ "${E2E_COMPOSITOR:-}" != mutter ]] || kinds=(image html uri-list)
start_window --text "" --select 0:0
inkpress_start
for kind in "${kinds[@]}"; do
  # After a text paste.
  set_earlier "$kind"
  record "$before"
  [[ -s "$before/types" ]] || e2e_fail "$kind: nothing on the clipboard to begin with"
  [[ -z "${TEXTWIN_PID:-}" ]] || kill "$TEXTWIN_PID"
  start_window --text "ab" --select 2:2 --dump "$dump"
  inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"pasted"}]}'
  expect_success
  e2e_wait_until "$kind: the paste in the window" e2e_file_equals "$dump" "abpasted"
  restores=$((restores + 1))
  restored() { (($(grep -c "Deferred clipboard restore completed" "$INKPRESS_LOG") >= restores)); }
  e2e_wait_until "$kind: the restore" restored
  [[ "$kind" != qt ]] || owner_gone || e2e_fail "the Qt application still runs after the restore"
  expect_as_recorded "$kind after a text paste" "$before"
  log_has "Saved for the restore: " || e2e_fail "$kind: no line about what was saved"

  # After quillpick's copy route in an application without an accessibility bridge.
  set_earlier "$kind"
  record "$before"
  kill "$TEXTWIN_PID"
  NO_AT_BRIDGE=1 start_window --text "hello wide world" --select 6:10
  answer=$("$quillpick_bin" get-selection 2>"$e2e_temp_dir/quillpick.log")
  [[ "$answer" == '{"success":true,"text":"wide","method":"cgevent"}' ]] ||
    e2e_fail "$kind: quillpick answered $answer; log: $(cat "$e2e_temp_dir/quillpick.log")"
  [[ "$kind" != qt ]] || e2e_wait_until "the Qt application to exit" owner_gone
  expect_as_recorded "$kind after quillpick's copy route (kept by the keeper)" "$before"
  echo "$kind: the same $(wc -l <"$before/types") types, byte for byte, after both"
done

# Once inkpress has exited, the keeper serves what the restore put back.
keeper_kind=${kinds[-1]}
set_earlier "$keeper_kind"
record "$before"
kill "$TEXTWIN_PID"
start_window --text "ab" --select 2:2 --dump "$dump"
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"pasted","wait_before_ms":0}]}'
expect_success
restores=$((restores + 1))
e2e_wait_until "the restore of the $keeper_kind" restored
inkpress_stop
expect_as_recorded "the $keeper_kind served by the keeper after inkpress exited" "$before"

# inkpress ending inside the restore window puts the earlier content back before it exits.
inkpress_start
set_earlier image
record "$before"
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"pasted","wait_before_ms":0}]}'
expect_success
inkpress_stop
expect_as_recorded "the image after inkpress ended inside the restore window" "$before"

# A newer copy inside the restore window wins over the earlier image. A loaded machine may let
# the restore come first; then it is tried again.
inkpress_start
decisions() { grep -c -E "Skipping deferred clipboard restore|Deferred clipboard restore completed" "$INKPRESS_LOG" || true; }
skipped=0
for attempt in 1 2 3; do
  set_earlier image
  seen=$(decisions)
  inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"mine","wait_before_ms":0}]}'
  expect_success
  set_clipboard_elsewhere "newer"
  e2e_wait_until "the restore decision" eval '(($(decisions) > seen))'
  if log_has "Skipping deferred clipboard restore: clipboard changed (current_len=5, expected_len=4)"; then
    skipped=1
    break
  fi
done
((skipped)) || e2e_fail "the newer copy never landed inside the restore window"
sleep 0.3
clipboard_is "newer" || e2e_fail "the newer copy was replaced: $(clipboard_text)"

# A clipboard that held text alone comes back as a text of ours, with the same log line (a GTK
# program's text, with its COMPOUND_TEXT, too: see the Mousepad test).
printf 'just text' >"$e2e_temp_dir/text"
copy_elsewhere 'text/plain;charset=utf-8' "$e2e_temp_dir/text"
lines_before=$(grep -c "Saved for the restore" "$INKPRESS_LOG" || true)
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"mine","wait_before_ms":0}]}'
expect_success
e2e_wait_until "the earlier text to come back" clipboard_is "just text"
e2e_wait_until "the restore line" log_has "Deferred clipboard restore completed (restored 9 chars after idle window)"
(($(grep -c "Saved for the restore" "$INKPRESS_LOG" || true) == lines_before)) ||
  e2e_fail "a text alone was reported as more"
inkpress_stop
echo PASS
