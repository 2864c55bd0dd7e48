#!/usr/bin/env bash
# inkpress.exe under Wine pastes into a Win32 EDIT: text (with CR LF line ends) and HTML, seen
# from the X side through Wine's clipboard bridge (UTF8_STRING, text/html) and the Windows side
# (CF_UNICODETEXT, "HTML Format"); the earlier clipboard text comes back about 900 ms later
# unless another program copied meanwhile; exclude_from_history adds the three history formats
# and only then; images (PNG decoded by the system's codecs, GIF) arrive as PNG and CF_DIBV5;
# a restore still due when the input ends is carried out before the exit.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"
source "$(dirname "$0")/windows_lib.sh"

testwin_start window edit "ab" 2 2
inkpress_start

# HTML beside the plain text; the clipboard held no text before, so no restore follows.
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"bold","html":"<b>bold</b>"}]}'
expect_success
testwin_wait_text "the HTML paste's plain text in the window" "abbold"
clipboard_targets | grep -qx 'text/html' || e2e_fail "text/html not offered: $(clipboard_targets)"
html=$(xclip -selection clipboard -o -t text/html)
[[ "$html" == *"<b>bold</b>"* ]] || e2e_fail "unexpected HTML: $html"
clipboard_is "bold" || e2e_fail "plain alternative missing: $(clipboard_text)"
formats=$(windows_clipboard_formats)
grep -qx 'HTML Format' <<<"$formats" || e2e_fail "no HTML Format on the Windows side: $formats"
! grep -q 'History\|Monitor' <<<"$formats" || e2e_fail "history formats without the member: $formats"

# Lines, and characters beyond ASCII, then the deferred restore of the earlier text.
set_clipboard_elsewhere "earlier"
text=$'é ✓ "q"\nsecond line'
inkpress_request "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_text\",\"text\":$(json_string "$text")}]}"
done_at=$(now)
expect_success
testwin_wait_text "the pasted lines in the window" $'abboldé ✓ "q"\r\nsecond line'
e2e_wait_until "the earlier clipboard text to come back" clipboard_is "earlier"
restored_after=$(seconds_between "$done_at" "$(now)")
at_least "$restored_after" 0.7 || e2e_fail "restored only ${restored_after}s after the paste"
log_has "Deferred clipboard restore completed (restored 7 chars after idle window)" ||
  e2e_fail "no restore line in the log"

# A text copied by another program inside the window is left alone.
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"mine","wait_before_ms":0}]}'
expect_success
set_clipboard_elsewhere "copied by someone else"
e2e_wait_until "the restore to be skipped" log_has "Skipping deferred clipboard restore: clipboard changed"
clipboard_is "copied by someone else" || e2e_fail "the other program's text was replaced"

# Left out of clipboard history when asked: the pasted text and the restore that follows.
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"s3cret","exclude_from_history":true}]}'
expect_success
formats=$(windows_clipboard_formats)
for expected in ExcludeClipboardContentFromMonitorProcessing=0 CanIncludeInClipboardHistory=0 \
  CanUploadToCloudClipboard=0; do
  grep -qx "$expected" <<<"$formats" || e2e_fail "$expected missing: $formats"
done
e2e_wait_until "the earlier text back after the excluded paste" clipboard_is "copied by someone else"
grep -qx 'CanIncludeInClipboardHistory=0' <<<"$(windows_clipboard_formats)" ||
  e2e_fail "the restore is not marked: $(windows_clipboard_formats)"

# Images: a PNG and a GIF, each offered as PNG with the source's pixels, and as CF_DIBV5.
/usr/bin/python3 - "$e2e_temp_dir" <<'PY'
import sys
from PIL import Image
image = Image.new("RGBA", (61, 37))
image.putdata([(x * 4, y * 6, (x * y) % 256, 255 if (x + y) % 3 else 128)
               for y in range(37) for x in range(61)])
image.save(sys.argv[1] + "/source.png")
image.convert("RGB").quantize(64).save(sys.argv[1] + "/source.gif")
PY
restores=$(grep -c "Deferred clipboard restore" "$INKPRESS_LOG")
for source in source.png source.gif; do
  inkpress_request "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_image\",\"base64_data\":\"$(base64 -w0 "$e2e_temp_dir/$source")\"}]}"
  expect_success
  clipboard_targets | grep -qx 'image/png' || e2e_fail "image/png not offered: $(clipboard_targets)"
  xclip -selection clipboard -o -t image/png >"$e2e_temp_dir/pasted.png"
  /usr/bin/python3 - "$e2e_temp_dir/$source" "$e2e_temp_dir/pasted.png" <<'PY' || e2e_fail "$source: pixels differ"
import sys
from PIL import Image
source, pasted = (Image.open(path).convert("RGBA") for path in sys.argv[1:3])
sys.exit(0 if source.size == pasted.size and source.tobytes() == pasted.tobytes() else 1)
PY
  formats=$(windows_clipboard_formats)
  grep -qx 'PNG' <<<"$formats" && grep -qx '#17' <<<"$formats" ||
    e2e_fail "$source: PNG and CF_DIBV5 (#17) expected: $formats"
done
# An image paste schedules no restore: the image is still there well after 900 ms.
inkpress_request '{"type":"execute","actions":[{"type":"wait","ms":1200}]}'
expect_success
clipboard_targets | grep -qx 'image/png' || e2e_fail "the image was replaced: $(clipboard_targets)"
[[ $(grep -c "Deferred clipboard restore" "$INKPRESS_LOG") == "$restores" ]] ||
  e2e_fail "a restore ran after an image paste"

# The input ends inside the restore window: the earlier text is put back before inkpress exits.
set_clipboard_elsewhere "kept at exit"
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"last words","wait_before_ms":0}]}'
expect_success
inkpress_stop
clipboard_is "kept at exit" || e2e_fail "the earlier text is not back after the exit: $(clipboard_text)"
echo PASS
