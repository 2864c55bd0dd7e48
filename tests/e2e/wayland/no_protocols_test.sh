#!/usr/bin/env bash
# A compositor that offers neither data control nor virtual keyboards (weston here; GNOME and
# KDE behave alike for keys): nothing pretends. Every key and paste request fails with an
# error naming the missing protocol, test_accessibility fails the same way, and quillpick's
# check-accessibility answers granted false.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

no_keyboard='this Wayland desktop offers no virtual keyboard to applications (zwp_virtual_keyboard_manager_v1)'
no_clipboard='this Wayland desktop offers no clipboard access to applications (ext_data_control_manager_v1 or zwlr_data_control_manager_v1)'

inkpress_start
# Request, then a text the error must contain (a request opens the clipboard before the
# keyboard, so on this desktop key presses name the clipboard protocol first).
missing='this Wayland desktop offers no '
cases=(
  '{"type":"execute","actions":[{"type":"key_press","key":"a"}]}'
  "$missing"
  '{"type":"execute","actions":[{"type":"key_press","key":"v","modifiers":["ctrl"]}]}'
  "$missing"
  '{"type":"execute","actions":[{"type":"paste_text","text":"never"}]}'
  "$no_clipboard"
  '{"type":"execute","actions":[{"type":"paste_image","data":"iVBORw0KGgo="}]}'
  ""
  '{"type":"test_accessibility"}'
  "$no_keyboard"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  inkpress_request "${cases[i]}"
  [[ "$INKPRESS_ANSWER" == *'"success":false'* ]] ||
    e2e_fail "succeeded where it cannot work: ${cases[i]} -> $INKPRESS_ANSWER"
  if [[ -n "${cases[i + 1]}" ]]; then
    [[ "$INKPRESS_ANSWER" == *"${cases[i + 1]}"* ]] ||
      e2e_fail "the error does not name the missing protocol: ${cases[i]} -> $INKPRESS_ANSWER"
  fi
done
inkpress_stop
head -n1 "$INKPRESS_LOG" | grep -q 'display backend: Wayland' ||
  e2e_fail "the first log line does not name the Wayland backend: $(head -n1 "$INKPRESS_LOG")"

answer=$("$quillpick_bin" check-accessibility)
[[ "$answer" == '{"success":true,"granted":false}' ]] || e2e_fail "check-accessibility: $answer"
echo PASS
