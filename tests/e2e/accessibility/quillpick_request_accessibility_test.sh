#!/usr/bin/env bash
# The accessibility bus switch (org.a11y.Status IsEnabled) and the permission commands: trust
# comes from the display alone, a disabled bus never turns get-selection into the permission
# error, and request-accessibility turns the bus on and answers at once.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"

is_enabled() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled |
    grep -q "boolean $1"
}
set_enabled() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    "variant:boolean:$1" >/dev/null
}
expect_answer() {
  local command=$1 expected=$2
  shift 2
  local answer
  answer=$("$@" "$quillpick_bin" "$command" 2>/dev/null)
  [[ "$answer" == "$expected" ]] || e2e_fail "$* quillpick $command: $answer"
}

is_enabled false || e2e_fail "the session should start with accessibility off"

# A disabled bus is no missing permission: get-selection still reads the selection.
e2e_start_textwin --text "still readable" --select 6:14
answer=$("$quillpick_bin" get-selection 2>/dev/null)
[[ "$answer" == '{"success":true,"text":"readable",'* ]] ||
  e2e_fail "get-selection with accessibility off: $answer"

expect_answer check-accessibility '{"success":true,"granted":true}'
is_enabled false || e2e_fail "check-accessibility changed IsEnabled"

# Without a display there is no trust, but the request still reaches the session bus.
expect_answer request-accessibility '{"success":true,"granted":false}' env -u DISPLAY
is_enabled true || e2e_fail "IsEnabled is not true after request-accessibility without a display"

set_enabled false
expect_answer request-accessibility '{"success":true,"granted":true}'
is_enabled true || e2e_fail "IsEnabled is not true after request-accessibility"
expect_answer request-accessibility '{"success":true,"granted":true}'
is_enabled true || e2e_fail "a second request turned IsEnabled off"
echo PASS
