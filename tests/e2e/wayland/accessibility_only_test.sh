#!/usr/bin/env bash
# A compositor that takes no synthesized input (weston here; GNOME and KDE alike): quillpick's
# get-selection asks accessibility alone and, finding nothing, says what the desktop lacks
# instead of asking for a permission no Linux desktop has; check-accessibility still answers
# granted false. Headless weston has no seat, so no window ever has the focus and accessibility
# finds no focused element here: the answer with a selection is covered by the unit tests.
# Needs E2E_A11Y=1.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"

log="$e2e_temp_dir/quillpick.log"
dump="$e2e_temp_dir/content"
GDK_BACKEND=wayland "$E2E_TEXTWIN" --text "hello wide world" --select 6:10 --dump "$dump" \
  >/dev/null 2>&1 &
e2e_cleanup_pids+=($!)
e2e_wait_until "the window's first dump" e2e_file_equals "$dump" "hello wide world"

answer=$("$quillpick_bin" get-selection 2>"$log") || e2e_fail "exit status $? (log: $(cat "$log"))"
expected='{"success":false,"error":"No selected text found through accessibility, and the copy shortcut cannot be sent: this Wayland desktop offers no virtual keyboard to applications (zwp_virtual_keyboard_manager_v1)"}'
[[ "$answer" == "$expected" ]] || e2e_fail "answer: $answer (log: $(cat "$log"))"
grep -q "Trying accessibility API" "$log" || e2e_fail "accessibility was not tried: $(cat "$log")"
! grep -q "CGEvent method" "$log" || e2e_fail "the copy route ran: $(cat "$log")"

answer=$("$quillpick_bin" check-accessibility)
[[ "$answer" == '{"success":true,"granted":false}' ]] || e2e_fail "check-accessibility: $answer"
echo PASS
