#!/usr/bin/env bash
# A window that stops handling its messages, or a program that crashes, holds up neither
# program nor the suite: inkpress.exe still answers its paste in bounded time, quillpick.exe
# gives up on the window within its limits and answers, and with Wine's debugger off a
# crashing program ends at once.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"
source "$(dirname "$0")/windows_lib.sh"

started=$(now)
timeout 20 wine "$testwin_exe" crash </dev/null >/dev/null 2>&1 && e2e_fail "the crash exited with 0"
[[ $? -ne 124 ]] || e2e_fail "a crashing program did not end within 20 s"
echo "crash ended after $(seconds_between "$started" "$(now)") s"

set_clipboard_elsewhere "earlier"
testwin_start hang edit "stuck" 0 5
inkpress_start
started=$(now)
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"into a hung window"}]}'
expect_success
echo "paste answered after $(seconds_between "$started" "$(now)") s"

started=$(now)
quillpick_get_selection
took=$(seconds_between "$started" "$(now)")
echo "get-selection answered after $took s: $QUILLPICK_ANSWER"
[[ "$(json_member "$QUILLPICK_ANSWER" success)" =~ true|false ]] || e2e_fail "no answer: $QUILLPICK_ANSWER"
at_least 10 "$took" || e2e_fail "get-selection took ${took}s"
inkpress_stop
echo PASS
