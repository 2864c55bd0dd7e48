#!/usr/bin/env bash
# A clipboard history manager (a CopyQ server with the automatic command its documentation gives
# for leaving out content marked with x-kde-passwordManagerHint) records another program's copy
# and an ordinary paste of inkpress, but neither a paste with "exclude_from_history" nor the
# restore of the earlier text that follows it.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/programs_lib.sh"

# A server of our own: settings and socket in the test's directory.
export COPYQ_SETTINGS_PATH="$e2e_temp_dir/copyq"
export XDG_RUNTIME_DIR="$e2e_temp_dir/runtime"
mkdir -p "$COPYQ_SETTINGS_PATH" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=xcb copyq --start-server >"$e2e_temp_dir/copyq.log" 2>&1 &
e2e_cleanup_pids+=($!)
copyq_answers() { timeout 10 copyq count >/dev/null 2>&1; }
e2e_wait_until "the CopyQ server to answer" copyq_answers
# "Ignore *Password* window" with its format set to the hint and no window title to match.
timeout 10 copyq eval 'setCommands([{name: "Ignore password manager content", automatic: true,
  remove: true, input: "x-kde-passwordManagerHint", cmd: "copyq ignore"}])' >/dev/null

# The history, newest first, one item a line.
copyq_history() {
  timeout 10 copyq eval 'var items = []; for (var i = 0; i < count(); ++i) items.push(str(read(i)));
    items.join(String.fromCharCode(10))'
}
newest_is() { [[ "$(copyq_history | head -n1)" == "$1" ]]; }

dump="$e2e_temp_dir/content"
e2e_start_textwin --text "" --select 0:0 --dump "$dump"
inkpress_start

set_clipboard_elsewhere "copied by the user"
e2e_wait_until "CopyQ to record the user's copy" newest_is "copied by the user"

# Proof that CopyQ sees inkpress's writes at all: an ordinary paste is recorded.
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"ordinary paste"}]}'
expect_success
e2e_wait_until "CopyQ to record the ordinary paste" newest_is "ordinary paste"
e2e_wait_until "the earlier text to come back" clipboard_is "copied by the user"

# The flagged paste, and its restore, are left out. A later copy by the user bounds the wait:
# CopyQ handles clipboard changes in order.
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"left out","exclude_from_history":true}]}'
expect_success
e2e_wait_until "the flagged paste in the window" grep -qF "left out" "$dump"
e2e_wait_until "the earlier text to come back" clipboard_is "copied by the user"
set_clipboard_elsewhere "copied later"
e2e_wait_until "CopyQ to record the later copy" newest_is "copied later"
! copyq_history | grep -qxF "left out" || e2e_fail "CopyQ recorded the flagged paste: $(copyq_history)"
[[ "$(copyq_history | sed -n 2p)" == "copied by the user" ]] ||
  e2e_fail "the flagged paste's restore changed the history: $(copyq_history)"
echo PASS
