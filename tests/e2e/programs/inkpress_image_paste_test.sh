#!/usr/bin/env bash
# inkpress pastes an image: while the application pastes, the clipboard offers image/png whose
# pixels are the source's, and no restore of the earlier text follows.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/programs_lib.sh"

source_png="$e2e_temp_dir/source.png"
write_test_png "$source_png"

e2e_start_textwin --text "picture:" --dump "$e2e_temp_dir/content"
set_clipboard_elsewhere "earlier"
inkpress_start
inkpress_request "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_image\",\"base64_data\":\"$(base64 -w0 "$source_png")\"}]}"
expect_success
clipboard_targets | grep -qx 'image/png' || e2e_fail "image/png not offered: $(clipboard_targets)"
xclip -selection clipboard -o -t image/png >"$e2e_temp_dir/pasted.png"
same_pixels "$source_png" "$e2e_temp_dir/pasted.png" || e2e_fail "pixels differ"

# An image paste schedules no restore: the image is still there well after 900 ms.
inkpress_request '{"type":"execute","actions":[{"type":"wait","ms":1200}]}'
expect_success
clipboard_targets | grep -qx 'image/png' || e2e_fail "the image was replaced: $(clipboard_targets)"
! log_has "Deferred clipboard restore" || e2e_fail "a restore ran after an image paste"
inkpress_stop
echo PASS
