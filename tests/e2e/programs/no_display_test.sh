#!/usr/bin/env bash
# Without a display both programs answer at once with their failure texts; nothing hangs.
set -euo pipefail
bin="${E2E_BIN_DIR:?}"
unset DISPLAY

answers=$(printf '%s\n' '{"type":"ping"}' '{"type":"test_accessibility"}' \
  '{"type":"execute","actions":[{"type":"key_press","key":"a"}]}' \
  '{"type":"execute","actions":[{"type":"paste_text","text":"x"}]}' |
  timeout 20 "$bin/inkpress" 2>/dev/null)
expected='{"type":"pong"}
{"type":"done","success":false,"error":"Accessibility not granted: cannot open the X display: DISPLAY is not set"}
{"type":"done","success":false,"error":"Clipboard error: The selected clipboard is not supported with the current system configuration."}
{"type":"done","success":false,"error":"Clipboard error: The selected clipboard is not supported with the current system configuration."}'
[[ "$answers" == "$expected" ]] || { echo "FAIL: inkpress answered: $answers" >&2; exit 1; }

for command in check-accessibility request-accessibility; do
  answer=$(timeout 20 "$bin/quillpick" "$command" 2>/dev/null)
  [[ "$answer" == '{"success":true,"granted":false}' ]] ||
    { echo "FAIL: quillpick $command: $answer" >&2; exit 1; }
done
answer=$(timeout 20 "$bin/quillpick" get-selection 2>/dev/null)
# A Linux desktop names what it lacks instead of a permission to grant.
[[ "$answer" == '{"success":false,"error":"No selected text found through accessibility, and the copy shortcut cannot be sent: cannot open the X display: DISPLAY is not set"}' ]] ||
  { echo "FAIL: quillpick get-selection: $answer" >&2; exit 1; }
echo PASS
