#!/usr/bin/env bash
# Large clipboard content outlives both programs: after inkpress pasted a text of
# E2E_HANDOVER_MIB mebibytes (150 by default) and its input ended, the keeper serves all of it.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../programs/programs_lib.sh"
mib=${E2E_HANDOVER_MIB:-150}
bytes=$((mib * 1048576))
e2e_deadline=60  # hundreds of megabytes take seconds to pass around on a busy machine

e2e_start_textwin --text ""
request="$e2e_temp_dir/request"
/usr/bin/python3 - "$bytes" "$request" <<'PY'
import sys
size, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w") as f:
    f.write('{"type":"execute","actions":[{"type":"paste_text","text":"')
    f.write(("x" * 1048575 + "y") * (size // 1048576))
    f.write('","wait_before_ms":0}]}\n')
PY
inkpress_start
cat "$request" >&"$INKPRESS_IN"
e2e_wait_until "the answer to the large paste" final_answer_arrived
grep -q '"type":"done","success":true' "$INKPRESS_OUT" || e2e_fail "answer: $(cat "$INKPRESS_OUT")"
started=$(now)
inkpress_stop
echo "inkpress exited $(seconds_between "$started" "$(now)")s after its input ended"
grep -q "WARNING" "$INKPRESS_LOG" && e2e_fail "log: $(grep WARNING "$INKPRESS_LOG")"
kept=$(timeout 60 xclip -selection clipboard -o | wc -c)
((kept == bytes)) || e2e_fail "the keeper serves $kept bytes of $bytes"
echo "the keeper serves all $mib MiB"
echo PASS
