#!/usr/bin/env bash
# inkpress pastes an image: while the application pastes, the clipboard offers image/png whose
# pixels are the source's, and no restore of the earlier text follows.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/programs_lib.sh"

source_png="$e2e_temp_dir/source.png"
/usr/bin/python3 - "$source_png" <<'PY'
import sys
from PIL import Image
image = Image.new("RGBA", (61, 37))
image.putdata([(x * 4, y * 6, (x * y) % 256, 255 if (x + y) % 3 else 128)
               for y in range(37) for x in range(61)])
image.save(sys.argv[1])
PY

e2e_start_textwin --text "picture:" --dump "$e2e_temp_dir/content"
set_clipboard_elsewhere "earlier"
inkpress_start
inkpress_request "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_image\",\"base64_data\":\"$(base64 -w0 "$source_png")\"}]}"
expect_success
clipboard_targets | grep -qx 'image/png' || e2e_fail "image/png not offered: $(clipboard_targets)"
xclip -selection clipboard -o -t image/png >"$e2e_temp_dir/pasted.png"
/usr/bin/python3 - "$source_png" "$e2e_temp_dir/pasted.png" <<'PY' || e2e_fail "pixels differ"
import sys
from PIL import Image
source, pasted = (Image.open(path).convert("RGBA") for path in sys.argv[1:3])
sys.exit(0 if source.size == pasted.size and source.tobytes() == pasted.tobytes() else 1)
PY

# An image paste schedules no restore: the image is still there well after 900 ms.
inkpress_request '{"type":"execute","actions":[{"type":"wait","ms":1200}]}'
expect_success
clipboard_targets | grep -qx 'image/png' || e2e_fail "the image was replaced: $(clipboard_targets)"
! log_has "Deferred clipboard restore" || e2e_fail "a restore ran after an image paste"
inkpress_stop
echo PASS
