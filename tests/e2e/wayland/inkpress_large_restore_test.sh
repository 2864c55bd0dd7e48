#!/usr/bin/env bash
# On sway, an earlier clipboard of E2E_LARGE_CLIPBOARD_MIB mebibytes (200 by default), copied by
# wl-copy from a text file, is read before a text paste and put back afterwards, as a small one
# is; nothing about the read is logged as failed.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"
mib=${E2E_LARGE_CLIPBOARD_MIB:-200}
e2e_deadline=60  # hundreds of megabytes take seconds to pass around on a busy machine

earlier="$e2e_temp_dir/earlier.txt"
/usr/bin/python3 - "$mib" "$earlier" <<'PY'
import sys
mib, path = int(sys.argv[1]), sys.argv[2]
line = "".join(chr(0x61 + i % 26) for i in range(63)) + "\n"
with open(path, "w") as f:
    f.write(line * (mib * 1048576 // len(line)))
PY
clipboard_is_earlier() { wl-paste --no-newline -t 'text/plain;charset=utf-8' | cmp -s - "$earlier"; }

dump="$e2e_temp_dir/content"
e2e_start_wayland_textwin --text "" --dump "$dump"
wl-copy -t 'text/plain;charset=utf-8' <"$earlier"
e2e_wait_until "wl-copy to own the ${mib} MiB text" clipboard_is_earlier

inkpress_start
inkpress_request '{"type":"execute","actions":[{"type":"paste_text","text":"small","wait_before_ms":0}]}'
expect_success
e2e_wait_until "the pasted text in the window" e2e_file_equals "$dump" "small"
e2e_wait_until "the restore" log_has "Deferred clipboard restore completed"
clipboard_is_earlier || e2e_fail "the earlier ${mib} MiB text did not come back"
if grep -q "could not be read" "$INKPRESS_LOG"; then
  e2e_fail "log: $(grep "could not be read" "$INKPRESS_LOG")"
fi
inkpress_stop
echo PASS
