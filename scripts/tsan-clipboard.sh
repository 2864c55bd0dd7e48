#!/usr/bin/env bash
# Builds the ThreadSanitizer flavour (build-tsan/) of the clipboard tests and what they run,
# then runs every clipboard test (unit and e2e) under TSan. Too slow for scripts/test.sh: run
# it by hand after changing the clipboard's threads or its X connections.
#   scripts/tsan-clipboard.sh [extra ctest arguments]
# Every process's reports are collected, including children whose stderr the tests discard
# (owners started by the e2e tests, the clipboard keeper); any report fails the run.
# tests/tsan.supp says what is suppressed and why.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir="$root/build-tsan"
flags=-fsanitize=thread
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" --target \
  clipboard_content_test clipboard_encodings_test clipboard_keeper_test \
  clipboard_e2e_test linux_clipboard_pasteboard_test clipboard-keeper inkpress \
  e2e_textwin e2e_seat_keyboard

reports=$(mktemp -d "${TMPDIR:-/tmp}/tsan-clipboard.XXXXXX")
trap 'rm -rf "$reports"' EXIT
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:halt_on_error=1:exitcode=66:log_path=$reports/report"
status=0
(cd "$dir" && ctest -R clipboard --output-on-failure "$@") || status=1
shopt -s nullglob
found=("$reports"/report.*)
if ((${#found[@]} > 0)); then
  cat "${found[@]}"
  echo "ThreadSanitizer reported ${#found[@]} process(es), above" >&2
  status=1
fi
exit $status
