#!/usr/bin/env bash
# Key presses with modifiers reach the focused widget; characters that need Shift or another
# layout group are typed with it; the paste shortcut works on a non-Latin layout too.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/programs_lib.sh"

dump="$e2e_temp_dir/content"
e2e_start_textwin --text "some text" --select 0:0 --dump "$dump"
inkpress_start

# Select-all, then typing replaces the selection.
inkpress_request '{"type":"execute","actions":[{"type":"key_press","key":"a","modifiers":["ctrl"]},{"type":"key_press","key":"x"}]}'
expect_success
e2e_wait_until "select-all then x" e2e_file_equals "$dump" "x"

# Shift given as a modifier, characters whose key needs Shift, and a named key.
shifted='[{"type":"key_press","key":"1","modifiers":["shift"]},{"type":"key_press","key":"?"},'
shifted+='{"type":"key_press","key":"A"},{"type":"key_press","key":"return"},{"type":"key_press","key":"{"}]'
inkpress_request "{\"type\":\"execute\",\"actions\":$shifted}"
expect_success
e2e_wait_until "shifted characters" e2e_file_equals "$dump" $'x!?a\n{'

# Cyrillic first, Latin second: "v" and "z" live only in the second group.
setxkbmap -layout ru,us
inkpress_request '{"type":"execute","actions":[{"type":"key_press","key":"z"},{"type":"paste_text","text":"ok"}]}'
expect_success
e2e_wait_until "typing and pasting on a Cyrillic layout" e2e_file_equals "$dump" $'x!?a\n{zok'
[[ "$(current_layout_group)" == 0 ]] || e2e_fail "the Latin layout group stayed locked"
inkpress_stop
echo PASS
