#!/usr/bin/env bash
# With a file manager frontmost, quillpick's copy returns the paths of the selected files, also
# from an x-special/gnome-copied-files list that names no operation.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/programs_lib.sh"

first="$e2e_temp_dir/a b ü.txt"
second="$e2e_temp_dir/second.txt"
touch "$first" "$second"
NO_AT_BRIDGE=1 e2e_start_textwin --wm-class org.gnome.Nautilus --text "files" --select 0:5 \
  --uri-list "$first" --uri-list "$second"
answer=$("$quillpick_bin" get-selection 2>"$e2e_temp_dir/quillpick.log")
expected=$(file_paths_answer "$first" "$second")
[[ "$answer" == "$expected" ]] || e2e_fail "answer: $answer, expected $expected"
grep -q "finder=true" "$e2e_temp_dir/quillpick.log" || e2e_fail "the file manager was not recognised"
kill "$TEXTWIN_PID"

list="$e2e_temp_dir/copied-files"
copied_files_without_operation "$list" "$first" "$second"
NO_AT_BRIDGE=1 e2e_start_textwin --wm-class org.gnome.Nautilus --text "files" --select 0:5 \
  --copied-files "$list"
expected=$(file_paths_answer "$first" "$second")
answer=$("$quillpick_bin" get-selection 2>"$e2e_temp_dir/quillpick.log")
[[ "$answer" == "$expected" ]] || e2e_fail "answer: $answer, expected $expected"
echo PASS
