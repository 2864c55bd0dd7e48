#!/usr/bin/env bash
# KWin types our keys in whichever of the seat's layouts is active, and tells no client which
# (here it starts on the first, E2E_XKB_LAYOUT=ru,us; a user switches it at will): shortcuts
# are pressed on the keys that type their letters in some layout, as a person presses them
# (Control+A selects, the paste shortcut pastes Cyrillic text), while a letter typed alone
# fails with an error naming it instead of typing whatever the active layout has on its key.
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
expected='{"type":"done","success":false,"error":"simulating input failed: (the character U+007A '"'z'"' cannot be typed: the desktop does not tell which of its keyboard layouts is active)"}'
[[ "$INKPRESS_ANSWER" == "$expected" ]] || e2e_fail "typing z alone: $INKPRESS_ANSWER"
inkpress_stop
e2e_file_equals "$dump" "окей" || e2e_fail "something was typed: $(cat "$dump")"
echo PASS
