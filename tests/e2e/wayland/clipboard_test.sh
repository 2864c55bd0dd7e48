#!/usr/bin/env bash
# The Wayland clipboard as other programs see it: an image pasted by inkpress is image/png with
# the source's exact pixels; what inkpress leaves behind outlives it through the keeper, but
# the keeper never displaces a copy made after ours.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

source_png="$e2e_temp_dir/source.png"
write_test_png "$source_png"

e2e_start_wayland_textwin --text "picture:" --dump "$e2e_temp_dir/content"
inkpress_start
inkpress_request "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_image\",\"base64_data\":\"$(base64 -w0 "$source_png")\"}]}"
expect_success
clipboard_targets | grep -qx 'image/png' || e2e_fail "image/png not offered: $(clipboard_targets)"
wl-paste -t image/png >"$e2e_temp_dir/pasted.png"
same_pixels "$source_png" "$e2e_temp_dir/pasted.png" || e2e_fail "pixels differ"

# Kept after exit, pixels included.
inkpress_stop
wl-paste -t image/png >"$e2e_temp_dir/kept.png"
same_pixels "$source_png" "$e2e_temp_dir/kept.png" || e2e_fail "the kept image differs"

# A copy made after ours, before we exit: the keeper must leave it alone.
inkpress_start
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"ours","wait_before_ms":0}]}'
expect_success
set_clipboard_elsewhere "newer"
inkpress_stop
clipboard_is "newer" || e2e_fail "the newer copy was displaced: $(clipboard_text)"
echo PASS
