#!/usr/bin/env bash
# What a Windows program left on the clipboard comes back whole, every format byte for byte and
# in its order, after inkpress.exe's text paste and after quillpick.exe's copy route: an image
# (PNG and CF_DIBV5), "HTML Format" alone, a file list (CF_HDROP with Explorer's "Preferred
# DropEffect"), and text with HTML and a registered private format at once. The program that
# copied it has exited long before. Checked from the Windows side (each format's bytes) and
# from the X side through Wine's clipboard bridge (xclip). Asked to, the restore carries the
# history formats too; a newer copy inside the restore window still wins; inkpress ending inside
# that window puts the earlier content back before it exits.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"
source "$(dirname "$0")/windows_lib.sh"

# The earlier contents' formats, each in a file of its own.
fixtures="$e2e_temp_dir/fixtures"
mkdir -p "$fixtures"
# The copied files exist: Wine's bridge offers only those as text/uri-list (where it writes every
# byte of a path percent-encoded, and those beyond ASCII wrongly).
touch "$fixtures/résumé.txt" "$fixtures/b.png"
/usr/bin/python3 - "$fixtures" "$(windows_path "$fixtures/résumé.txt")" "$(windows_path "$fixtures/b.png")" <<'PY'
import io, random, struct, sys
from PIL import Image
out = sys.argv[1]
def save(name, data):
    with open(f"{out}/{name}", "wb") as f:
        f.write(data)
width, height = 97, 41
pixels = random.Random(23).randbytes(width * height * 4)
image = Image.frombytes("RGBA", (width, height), pixels)
png = io.BytesIO()
image.save(png, "PNG")
save("png", png.getvalue())
# BITMAPV5HEADER: 32-bit bitfields, bottom-up rows of blue, green, red, alpha, sRGB.
header = struct.pack("<IiiHHIIiiII", 124, width, height, 1, 32, 3, width * height * 4, 2835, 2835, 0, 0)
header += struct.pack("<IIIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x73524742) + bytes(48)
header += struct.pack("<IIII", 4, 0, 0, 0)
rows = [pixels[y * width * 4:(y + 1) * width * 4] for y in range(height)]
bgra = b"".join(bytes(row[i + c] for i in range(0, len(row), 4) for c in (2, 1, 0, 3))
                for row in reversed(rows))
save("dibv5", header + bgra)
# "HTML Format": the offsets header, then the document; the offsets count bytes of UTF-8.
document = "<html><body><!--StartFragment--><p>caf\u00e9 <b>bold</b></p><!--EndFragment--></body></html>".encode()
template = "Version:0.9\r\nStartHTML:{:010d}\r\nEndHTML:{:010d}\r\nStartFragment:{:010d}\r\nEndFragment:{:010d}\r\n"
start = len(template.format(0, 0, 0, 0))
fragment = start + document.index(b"<p>")
fragment_end = start + document.index(b"<!--EndFragment-->")
save("html", template.format(start, start + len(document), fragment, fragment_end).encode() + document + b"\0")
# CF_HDROP: DROPFILES (20 bytes, wide), each path ended by a NUL, then one more.
paths = sys.argv[2] + "\0" + sys.argv[3] + "\0\0"
save("hdrop", struct.pack("<IiiII", 20, 0, 0, 0, 1) + paths.encode("utf-16-le"))
save("drop-effect", struct.pack("<I", 1))  # DROPEFFECT_COPY
save("text", "mixed \u2713\r\nsecond line\0".encode("utf-16-le"))
save("private", bytes(range(256)) + b"\0\0after the NULs")
PY

fixture() { windows_path "$fixtures/$1"; }
# A Windows program copies KIND and exits.
copy_earlier() {
  local formats
  case "$1" in
    image) formats=(PNG "$(fixture png)" '#17' "$(fixture dibv5)") ;;
    html) formats=("HTML Format" "$(fixture html)") ;;
    files) formats=('#15' "$(fixture hdrop)" "Preferred DropEffect" "$(fixture drop-effect)") ;;
    mixed) formats=('#13' "$(fixture text)" "HTML Format" "$(fixture html)"
                    "E2E Private Format" "$(fixture private)") ;;
  esac
  wine "$testwin_exe" copy "${formats[@]}" </dev/null >/dev/null 2>&1 ||
    e2e_fail "$1: the test window could not copy"
}

# Every format's bytes, from the Windows side, into directory $1 (testwin dump).
record() {
  rm -rf "$1"
  mkdir -p "$1"
  wine "$testwin_exe" dump "$(windows_path "$1")" </dev/null >/dev/null 2>&1
  [[ -s "$1/formats" ]] || e2e_fail "nothing on the clipboard to record"
}
# The clipboard holds what $2 recorded: the same formats in the same order, the same bytes.
expect_as_recorded() {
  local what=$1 now="$e2e_temp_dir/now" file
  record "$now"
  cmp -s "$2/formats" "$now/formats" ||
    e2e_fail "$what: the formats were [$(tr '\n' ' ' <"$2/formats")], now [$(tr '\n' ' ' <"$now/formats")]"
  for file in "$2"/[0-9]* "$now"/[0-9]*; do
    local index=${file##*/}
    cmp -s "$2/$index" "$now/$index" ||
      e2e_fail "$what: format $(sed -n "$((index + 1))p" "$2/formats") differs"
  done
}

# What Wine's bridge shows on the X side is what the program copied. The bridge answers for a
# registered format only once TARGETS was asked, as X programs do before a paste.
x_reads_as() {
  clipboard_targets >/dev/null
  xclip -selection clipboard -o -t "$1" 2>/dev/null | cmp -s - "$2"
}
expect_x_side() {
  local what="$1 seen from X"
  case "$1" in
    image) x_reads_as image/png "$fixtures/png" || e2e_fail "$what: image/png differs" ;;
    html)
      [[ "$(xclip -selection clipboard -o -t text/html)" == *"<b>bold</b>"* ]] ||
        e2e_fail "$what: text/html is $(xclip -selection clipboard -o -t text/html | head -c 200)"
      ;;
    files)
      local uris
      uris=$(xclip -selection clipboard -o -t text/uri-list | /usr/bin/python3 -c '
import sys, urllib.parse
print(urllib.parse.unquote(sys.stdin.read().split()[-1]))')
      [[ "$uris" == "file://$fixtures/b.png" ]] || e2e_fail "$what: the last URI is $uris"
      ;;
    mixed)
      x_reads_as "E2E Private Format" "$fixtures/private" || e2e_fail "$what: the private format differs"
      clipboard_is $'mixed ✓\nsecond line' || clipboard_is $'mixed ✓\r\nsecond line' ||
        e2e_fail "$what: the text is $(clipboard_text)"
      ;;
  esac
}

restores() { grep -c "Deferred clipboard restore completed" "$INKPRESS_LOG" || true; }
kinds=(image html files mixed)

testwin_start window edit ""
inkpress_start
# Each copy is recorded once, and is the same the second time it is made.
for kind in "${kinds[@]}"; do
  copy_earlier "$kind"
  record "$e2e_temp_dir/$kind"
  expect_x_side "$kind"
  seen=$(restores)
  inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"p"}]}'
  expect_success
  e2e_wait_until "$kind: the restore" eval '(($(restores) > seen))'
  expect_as_recorded "$kind after a text paste" "$e2e_temp_dir/$kind"
  expect_x_side "$kind after a text paste"
done
log_has "Deferred clipboard restore completed (restored PNG of $(wc -c <"$fixtures/png") bytes, CF_DIBV5 of $(wc -c <"$fixtures/dibv5") bytes after idle window)" ||
  e2e_fail "no restore line naming the image's formats: $(grep "restore completed" "$INKPRESS_LOG")"

# Left out of clipboard history when asked: the restore carries the history formats beside the
# earlier content's own.
copy_earlier image
seen=$(restores)
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"p","exclude_from_history":true}]}'
expect_success
e2e_wait_until "the restore of the image marked for history" eval '(($(restores) > seen))'
formats=$(windows_clipboard_formats)
for expected in PNG '#17' ExcludeClipboardContentFromMonitorProcessing=0 CanIncludeInClipboardHistory=0 \
  CanUploadToCloudClipboard=0; do
  grep -qx "$expected" <<<"$formats" || e2e_fail "the marked restore lacks $expected: $formats"
done
x_reads_as image/png "$fixtures/png" || e2e_fail "the marked restore's image/png differs"

# A newer copy inside the restore window, of HTML without text, wins over the earlier image. A
# loaded machine may let the restore come first; then it is tried again.
skipped_line="Deferred clipboard restore could not read current clipboard text"
decisions() { grep -c -E "$skipped_line|Deferred clipboard restore completed" "$INKPRESS_LOG" || true; }
skipped=0
for attempt in 1 2 3; do
  copy_earlier image
  seen=$(decisions)
  inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"mine","wait_before_ms":0}]}'
  expect_success
  copy_earlier html
  e2e_wait_until "the restore decision" eval '(($(decisions) > seen))'
  if log_has "$skipped_line"; then
    skipped=1
    break
  fi
done
((skipped)) || e2e_fail "the newer copy never landed inside the restore window"
expect_as_recorded "the newer copy after the restore window" "$e2e_temp_dir/html"

# inkpress ending inside the restore window puts the earlier content back before it exits.
copy_earlier image
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"last","wait_before_ms":0}]}'
expect_success
inkpress_stop
expect_as_recorded "the image after inkpress ended inside the restore window" "$e2e_temp_dir/image"
testwin_stop

# quillpick's copy route in a window that copies its selection on Control+C.
testwin_start window custom "selected"
for kind in "${kinds[@]}"; do
  copy_earlier "$kind"
  expect_selection '{"success":true,"text":"selected","method":"cgevent"}'
  expect_as_recorded "$kind after quillpick's copy route" "$e2e_temp_dir/$kind"
  expect_x_side "$kind after quillpick's copy route"
done
grep -q "CGEvent: Saved clipboard: plain text of 22 bytes, CF_UNICODETEXT of 42 bytes, HTML Format of $(wc -c <"$fixtures/html") bytes, E2E Private Format of $(wc -c <"$fixtures/private") bytes$" "$QUILLPICK_LOG" ||
  e2e_fail "no line about what quillpick saved: $(cat "$QUILLPICK_LOG")"
echo PASS
