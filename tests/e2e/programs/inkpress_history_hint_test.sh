#!/usr/bin/env bash
# With "exclude_from_history", what inkpress offers on the clipboard (a text, an image, the
# restore of the earlier text) also lists x-kde-passwordManagerHint = "secret", which clipboard
# history managers honour, and the clipboard keeper goes on offering it after inkpress exits.
# Without the member the type is not there. Runs in an X11 session (checked through xclip) and
# in a Wayland one (through wl-paste): both are independent requestors.
set -euo pipefail
here=$(dirname "$0")
source "$here/../harness/lib.sh"
source "$here/session_peers.sh"

hint=x-kde-passwordManagerHint
# A 1x1 green RGBA PNG.
png=iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==
offers_hint() { clipboard_targets | grep -qxF "$hint"; }
expect_hint() {
  offers_hint || e2e_fail "$1: $hint not offered: $(clipboard_targets | tr '\n' ' ')"
  local value
  value=$(read_type "$hint")
  [[ "$value" == secret ]] || e2e_fail "$1: $hint holds '$value'"
}

dump="$e2e_temp_dir/content"
start_window --text "ab" --select 2:2 --dump "$dump"
inkpress_start

# Without the member (the clipboard held no text, so nothing is restored over it).
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"plain"}]}'
expect_success
e2e_wait_until "the plain paste in the window" e2e_file_equals "$dump" "abplain"
clipboard_is "plain" || e2e_fail "the pasted text is not on the clipboard"
! offers_hint || e2e_fail "$hint offered without exclude_from_history"

# A text paste and the restore of the earlier text it schedules both carry the hint.
set_clipboard_elsewhere "earlier"
! offers_hint || e2e_fail "$hint offered for another program's copy"
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"hidden","exclude_from_history":true}]}'
expect_success
e2e_wait_until "the flagged paste in the window" e2e_file_equals "$dump" "abplainhidden"
e2e_wait_until "the earlier clipboard text to come back" clipboard_is "earlier"
expect_hint "restore write"

# An image paste is not restored: its content stays with the hint, also once the keeper serves it.
inkpress_request "{\"type\":\"execute\",\"actions\":[{\"type\":\"paste_image\",\"base64_data\":\"$png\",\"exclude_from_history\":true}]}"
expect_success
clipboard_targets | grep -qx image/png || e2e_fail "image/png not offered: $(clipboard_targets)"
expect_hint "image paste"
inkpress_stop
e2e_wait_until "the keeper to serve the image" eval 'clipboard_targets | grep -qx image/png'
expect_hint "after inkpress exited"
echo PASS
