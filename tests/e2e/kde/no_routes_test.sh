#!/usr/bin/env bash
# On a KWin that grants us neither its fake input (E2E_KDE_GRANT=0) nor has a portal that starts
# a keyboard session (E2E_KDE_PORTAL=0: none installed; ungranted: its backend refuses), nothing
# pretends: test_accessibility, every key and every paste fail with one error that names the
# desktop file KWin would need (with this program's own path) and what the portal answered;
# nothing is typed and the clipboard keeps what the user copied; quillpick answers granted
# false and, finding no selection through accessibility, says the same. Needs E2E_A11Y=1.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../wayland/wayland_lib.sh"

case "${E2E_KDE_PORTAL:?}" in
  0) portal='the RemoteDesktop portal: org.freedesktop.portal.RemoteDesktop.CreateSession: org.freedesktop.DBus.Error.ServiceUnknown: The name org.freedesktop.portal.Desktop was not provided by any .service files' ;;
  ungranted) portal='the RemoteDesktop portal: org.freedesktop.portal.RemoteDesktop.CreateSession was refused (response 2)' ;;
esac
missing() {
  echo "KWin offers its fake input (org_kde_kwin_fake_input) only to programs that a desktop file names (Exec=$(realpath "$1"), X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input), and none names this one; $portal"
}

dump="$e2e_temp_dir/content"
NO_AT_BRIDGE=1 e2e_start_wayland_textwin --text "untouched" --select 0:9 --dump "$dump"
set_clipboard_elsewhere "earlier"
inkpress_start
error=$(json_string "$(missing "$inkpress_bin")")
cases=(
  '{"type":"test_accessibility"}' "{\"type\":\"done\",\"success\":false,\"error\":$(json_string "Accessibility not granted: $(missing "$inkpress_bin")")}"
  '{"type":"execute","actions":[{"type":"key_press","key":"a"}]}' "{\"type\":\"done\",\"success\":false,\"error\":$error}"
  '{"type":"execute","actions":[{"type":"paste_text","text":"never","wait_before_ms":0}]}' "{\"type\":\"done\",\"success\":false,\"error\":$error}"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  inkpress_request "${cases[i]}"
  [[ "$INKPRESS_ANSWER" == "${cases[i + 1]}" ]] ||
    e2e_fail "${cases[i]} -> $INKPRESS_ANSWER, expected ${cases[i + 1]}"
done
inkpress_stop
E2E_KEY_ROUTE="KDE, keys through the RemoteDesktop portal" expect_route_line "$INKPRESS_LOG"
e2e_file_equals "$dump" "untouched" || e2e_fail "something was typed: $(cat "$dump")"
clipboard_is "earlier" || e2e_fail "the user's clipboard was replaced: $(clipboard_text)"

answer=$("$quillpick_bin" check-accessibility 2>/dev/null)
[[ "$answer" == '{"success":true,"granted":false}' ]] || e2e_fail "check-accessibility: $answer"
log="$e2e_temp_dir/quillpick.log"
answer=$("$quillpick_bin" get-selection 2>"$log") || e2e_fail "exit status $? (log: $(cat "$log"))"
expected=$(/usr/bin/python3 -c '
import json, sys
print(json.dumps({"success": False, "error": sys.argv[1]}, separators=(",", ":")).replace("/", "\\/"))
' "No selected text found through accessibility, and the copy shortcut cannot be sent: $(missing "$quillpick_bin")")
[[ "$answer" == "$expected" ]] || e2e_fail "answer: $answer, expected $expected"
! grep -q "CGEvent method" "$log" || e2e_fail "the copy route ran: $(cat "$log")"
echo PASS
