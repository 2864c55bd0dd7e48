#!/usr/bin/env bash
# quillpick.exe under Wine reads the selection: from a focused EDIT and RichEdit through
# EM_GETSEL and WM_GETTEXT (UI Automation is not registered under Wine, and that route fails
# cleanly first), leaving the clipboard alone; else by Control+C into the window and a
# clipboard read (text, HTML from "HTML Format", RTF converted, files from CF_HDROP), putting
# the earlier clipboard text back.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"
source "$(dirname "$0")/windows_lib.sh"

set_clipboard_elsewhere "earlier"

testwin_start window edit "hello wide world" 6 10
expect_selection '{"success":true,"text":"wide","method":"accessibility"}'
grep -q "Accessibility: Got 4 chars" "$QUILLPICK_LOG" || e2e_fail "no accessibility line: $(cat "$QUILLPICK_LOG")"
clipboard_is "earlier" || e2e_fail "the clipboard was touched: $(clipboard_text)"
testwin_stop

# A RichEdit counts each paragraph end once, and shows it as CR LF.
testwin_start window richedit $'one\ntwo ✓\nthree' 2 11
expect_selection '{"success":true,"text":"e\r\ntwo ✓\r\nt","method":"accessibility"}'
testwin_stop

# A window that is no edit control: the copy route.
testwin_start window custom "custom selection"
expect_selection '{"success":true,"text":"custom selection","method":"cgevent"}'
clipboard_is "earlier" || e2e_fail "the earlier text was not put back: $(clipboard_text)"
testwin_stop

testwin_start window custom-html "rich"
expect_selection '{"success":true,"text":"rich","method":"cgevent","html":"<html><body><!--StartFragment--><b>rich<\/b><!--EndFragment--><\/body><\/html>"}'
testwin_stop

testwin_start window custom-rtf '{\rtf1\ansi{\fonttbl\f0\fswiss Helvetica;}\f0 \b bold\b0  text}'
quillpick_get_selection
[[ "$(json_member "$QUILLPICK_ANSWER" text)" == '"plain"' ]] || e2e_fail "text: $QUILLPICK_ANSWER"
[[ "$(json_member "$QUILLPICK_ANSWER" html)" == *"<b>bold</b>"* ]] || e2e_fail "html: $QUILLPICK_ANSWER"
testwin_stop

testwin_start window custom-files $'C:\\Users\\me\\notes.txt\nC:\\data\\ünï code.txt'
expect_selection '{"success":true,"method":"cgevent","file_paths":["C:\\Users\\me\\notes.txt","C:\\data\\ünï code.txt"]}'
clipboard_is "earlier" || e2e_fail "the earlier text was not put back: $(clipboard_text)"
echo PASS
