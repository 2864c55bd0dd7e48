#!/usr/bin/env bash
# inkpress.exe under Wine types into a RichEdit through SendInput: characters found in the
# layout with VkKeyScanExW (Shift where the layout needs it), named keys, modifiers held for a
# key; Control+A selects all (read back by quillpick.exe through the edit control); and nothing
# stays held after a request, whatever it pressed.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"
source "$(dirname "$0")/windows_lib.sh"

key() {  # key NAME [MODIFIER...]: one key_press action
  local modifiers="" modifier
  for modifier in "${@:2}"; do modifiers+="${modifiers:+,}\"$modifier\""; done
  printf '{"type":"key_press","key":%s,"modifiers":[%s],"wait_before_ms":0}' "$(json_string "$1")" \
    "$modifiers"
}

testwin_start window richedit
inkpress_start
actions="$(key h),$(key i shift),$(key '!'),$(key enter),$(key 1),$(key tab),$(key X),$(key left),$(key backspace)"
inkpress_request "{\"type\":\"execute\",\"actions\":[$actions]}"
expect_success
testwin_wait_text "the typed keys in the window" $'hI!\r\n1x'

# Control+A, then the selection read from outside the window.
inkpress_request "{\"type\":\"execute\",\"actions\":[$(key a ctrl)]}"
expect_success
expect_selection '{"success":true,"text":"hI!\r\n1x","method":"accessibility"}'

# The request ended with every key up: a letter now types plainly (no Control, no Shift).
inkpress_request "{\"type\":\"execute\",\"actions\":[$(key end ctrl),$(key z)]}"
expect_success
testwin_wait_text "a plain letter after the chords" $'hI!\r\n1xz'
inkpress_stop
echo PASS
