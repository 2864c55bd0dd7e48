#!/usr/bin/env bash
# With a file manager frontmost, quillpick's copy returns the paths of the selected files.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/programs_lib.sh"

first="$e2e_temp_dir/a b ü.txt"
second="$e2e_temp_dir/second.txt"
touch "$first" "$second"
NO_AT_BRIDGE=1 e2e_start_textwin --wm-class org.gnome.Nautilus --text "files" --select 0:5 \
  --uri-list "$first" --uri-list "$second"
answer=$("$quillpick_bin" get-selection 2>"$e2e_temp_dir/quillpick.log")
# The answer escapes slashes, as the system's JSON encoder does.
expected=$(/usr/bin/python3 -c '
import json, sys
answer = {"success": True, "method": "cgevent", "file_paths": sys.argv[1:]}
print(json.dumps(answer, ensure_ascii=False, separators=(",", ":")).replace("/", "\\/"))
' "$first" "$second")
[[ "$answer" == "$expected" ]] || e2e_fail "answer: $answer, expected $expected"
grep -q "finder=true" "$e2e_temp_dir/quillpick.log" || e2e_fail "the file manager was not recognised"
echo PASS
