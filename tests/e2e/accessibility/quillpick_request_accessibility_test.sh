#!/usr/bin/env bash
# request-accessibility turns the session's accessibility bus on (org.a11y.Status IsEnabled) and
# answers at once; check-accessibility reads trust without changing anything.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"

is_enabled() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled |
    grep -q "boolean $1"
}

is_enabled false || e2e_fail "the session should start with accessibility off"
answer=$("$quillpick_bin" check-accessibility 2>/dev/null)
[[ "$answer" == '{"success":true,"granted":true}' ]] || e2e_fail "check-accessibility: $answer"
is_enabled false || e2e_fail "check-accessibility changed IsEnabled"

answer=$("$quillpick_bin" request-accessibility 2>/dev/null)
[[ "$answer" == '{"success":true,"granted":true}' ]] || e2e_fail "request-accessibility: $answer"
is_enabled true || e2e_fail "IsEnabled is not true after request-accessibility"

# Asking again keeps it on and is still an ordinary answer.
answer=$("$quillpick_bin" request-accessibility 2>/dev/null)
[[ "$answer" == '{"success":true,"granted":true}' ]] || e2e_fail "second request: $answer"
is_enabled true || e2e_fail "IsEnabled turned off again"
echo PASS
