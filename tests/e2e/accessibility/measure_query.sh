#!/usr/bin/env bash
# Median time of one accessibility-route query process against a small GTK window, and of
# `quillpick get-selection` answering through that route, next to /bin/true in the same run.
# Run inside a session:
#   E2E_TEXTWIN=build/bin/e2e_textwin E2E_A11Y=1 \
#     tests/e2e/harness/with-session.sh tests/e2e/accessibility/measure_query.sh build/bin
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
bin_dir=${1:?usage: $0 BIN_DIR}
query="$bin_dir/e2e_atspi_query"

e2e_start_textwin --title measure --text $'  a small window\nwith two lines  ' --select 2:20
e2e_wait_until "the window's selection through accessibility" "$query" --pid "$TEXTWIN_PID"
"$query" --pid "$TEXTWIN_PID"
commands=("$query --pid $TEXTWIN_PID" "$query --no-query" /bin/true)
if [[ -x "$bin_dir/quillpick" ]]; then
  answer=$("$bin_dir/quillpick" get-selection 2>/dev/null)
  [[ "$answer" == *'"method":"accessibility"'* ]] || e2e_fail "quillpick answered: $answer"
  commands+=("$bin_dir/quillpick get-selection")
fi
hyperfine -N --warmup 10 --runs 200 --export-json "$e2e_temp_dir/times.json" "${commands[@]}" >&2
for _ in $(seq 100); do "$query" --pid "$TEXTWIN_PID" --time 2>&1 >/dev/null; done >"$e2e_temp_dir/inside"
/usr/bin/python3 - "$e2e_temp_dir/times.json" "$e2e_temp_dir/inside" <<'PY'
import json, statistics, sys
for result in json.load(open(sys.argv[1]))["results"]:
    print(f"median {result['median'] * 1000:.2f} ms  {result['command']} (process, start to exit)")
inside = [float(line.split()[1]) for line in open(sys.argv[2])]
print(f"median {statistics.median(inside):.2f} ms  the query alone, inside the process ({len(inside)} runs)")
PY
