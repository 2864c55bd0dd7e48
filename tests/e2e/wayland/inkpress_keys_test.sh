#!/usr/bin/env bash
# On sway, key presses with modifiers reach a native GTK window through the virtual keyboard:
# a chord that edits (Control+A, then BackSpace), characters whose key needs Shift, named keys.
# With E2E_XKB_LAYOUT=ru,us the seat's keymap is Cyrillic first: inkpress takes it from the
# seat and types Latin letters in the second layout without leaving it switched.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

dump="$e2e_temp_dir/content"
e2e_start_wayland_textwin --text "some text" --select 0:0 --dump "$dump"
inkpress_start

if [[ "${E2E_XKB_LAYOUT:-us}" == ru,us ]]; then
  inkpress_request '{"type":"execute","actions":[{"type":"key_press","key":"a","modifiers":["ctrl"]},{"type":"key_press","key":"z"},{"type":"paste_text","text":"окей","wait_before_ms":0},{"type":"key_press","key":"v"}]}'
  expect_success
  e2e_wait_until "typing and pasting on a Cyrillic layout" e2e_file_equals "$dump" "zокейv"
  inkpress_stop
  echo PASS
  exit 0
fi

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

# A chord that edits: select everything, then delete it.
inkpress_request '{"type":"execute","actions":[{"type":"key_press","key":"a","modifiers":["ctrl"]},{"type":"key_press","key":"backspace"}]}'
expect_success
e2e_wait_until "Control+A then BackSpace to empty the window" e2e_file_equals "$dump" ""
inkpress_stop
echo PASS
