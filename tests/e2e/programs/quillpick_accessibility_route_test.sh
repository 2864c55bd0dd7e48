#!/usr/bin/env bash
# With the accessibility bus on, quillpick reads the frontmost application's selection through
# accessibility and leaves the clipboard untouched.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/programs_lib.sh"

e2e_start_textwin --text "hello wide world" --select 6:16
set_clipboard_elsewhere "untouched"
answer=$("$quillpick_bin" get-selection 2>"$e2e_temp_dir/quillpick.log")
[[ "$answer" == '{"success":true,"text":"wide world","method":"accessibility"}' ]] ||
  e2e_fail "answer: $answer; log: $(cat "$e2e_temp_dir/quillpick.log")"
clipboard_is "untouched" || e2e_fail "the clipboard changed: '$(clipboard_text)'"
answer=$("$quillpick_bin" check-accessibility 2>/dev/null)
[[ "$answer" == '{"success":true,"granted":true}' ]] || e2e_fail "check-accessibility: $answer"
echo PASS
