#!/usr/bin/env bash
# Thunar (a GTK file manager), with the accessibility bus on: with two files selected in its
# window, quillpick answers their paths, taken from Thunar's own copy (the same files Thunar's
# copy gives another program), and the earlier clipboard text is back afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness/lib.sh"
source "$here/../programs/programs_lib.sh"
source "$here/apps_lib.sh"

folder="$e2e_temp_dir/shared files"
mkdir -p "$folder"
first="$folder/a b ü.txt"
second="$folder/second.txt"
touch "$first" "$second"
start_app "shared files*" thunar "$folder"

# Both files selected, as Thunar's own copy of them shows another program (its text/uri-list,
# decoded to paths).
copied_paths() {
  xclip -selection clipboard -o -t text/uri-list 2>/dev/null | /usr/bin/python3 -c '
import sys, urllib.parse
for line in sys.stdin.read().split():
    print(urllib.parse.unquote(urllib.parse.urlparse(line).path))'
}
thunar_copy_is_both() {
  xdotool key ctrl+a ctrl+c
  [[ "$(copied_paths)" == "$first"$'\n'"$second" ]]
}
app_wait_until "Thunar's copy of both files" thunar_copy_is_both

set_clipboard_elsewhere "earlier clipboard"
read_selection
expected=$(file_paths_answer "$first" "$second")
[[ "$ANSWER" == "$expected" ]] || e2e_fail "answer: $ANSWER, expected $expected (log: $(cat "$quillpick_log"))"
grep -q "finder=true" "$quillpick_log" || e2e_fail "Thunar was not taken for a file manager"
e2e_wait_until "the earlier clipboard text back" clipboard_is "earlier clipboard"
echo PASS
