#!/usr/bin/env bash
# KWin types our keys in the seat's own layout, which no client can switch: with a Cyrillic
# layout first (E2E_XKB_LAYOUT=ru,us), shortcuts are pressed on the keys that type their
# letters in the other layout, as a person presses them (Control+A selects, the paste shortcut
# pastes Cyrillic text), while a Latin letter typed alone fails with an error naming it instead
# of typing the Cyrillic letter on its key.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../wayland/wayland_lib.sh"

dump="$e2e_temp_dir/content"
e2e_start_wayland_textwin --text "some text" --select 0:0 --dump "$dump"
inkpress_start
inkpress_request '{"type":"execute","actions":[{"type":"key_press","key":"a","modifiers":["ctrl"]},{"type":"paste_text","text":"окей","wait_before_ms":0}]}'
expect_success
e2e_wait_until "select-all and a paste on a Cyrillic layout" e2e_file_equals "$dump" "окей"
inkpress_request '{"type":"execute","actions":[{"type":"key_press","key":"z"}]}'
expected='{"type":"done","success":false,"error":"simulating input failed: (the character U+007A '"'z'"' is not in the current keyboard layout)"}'
[[ "$INKPRESS_ANSWER" == "$expected" ]] || e2e_fail "typing z alone: $INKPRESS_ANSWER"
inkpress_stop
e2e_file_equals "$dump" "окей" || e2e_fail "something was typed: $(cat "$dump")"
echo PASS
