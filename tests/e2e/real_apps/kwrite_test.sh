#!/usr/bin/env bash
# KWrite (KDE's text editor component, Qt's accessibility bridge, no Collection interface),
# with the accessibility bus on:
# - quillpick reads one line and the whole text exactly through accessibility, the clipboard
#   untouched, each as KWrite's own copy has it;
# - inkpress's text paste and the text of an HTML paste arrive, nothing else is typed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness/lib.sh"
source "$here/../programs/programs_lib.sh"
source "$here/apps_lib.sh"

file="$e2e_temp_dir/notes.txt"
printf 'Ünïcødé first line\nsecond line\n' >"$file"
start_app "*notes.txt*KWrite" kwrite "$file"

check_key_selection "one line" "Ünïcødé first line" ctrl+Home shift+End
check_key_selection "the whole text" $'Ünïcødé first line\nsecond line\n' ctrl+a

paste_text_and_html_at_start
expected=$'pasted ✓ rich Ünïcødé first line\nsecond line\n'
(app_wait_until "the saved document" e2e_file_equals "$file" "$expected") ||
  e2e_fail "the document holds $(od -c "$file" | head -n 5)"
echo PASS
