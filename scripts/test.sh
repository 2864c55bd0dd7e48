#!/usr/bin/env bash
# Installs what is missing, builds the normal, the sanitizer and the Windows flavour, and runs
# every test: all labels on the normal build (the Windows executables' end-to-end tests under
# Wine among them), the unit tests again under ASan + UBSan, and the Windows build's unit tests
# under Wine. The normal build's tests include the Debian package (built Release by
# scripts/package.sh, checked by lintian, installed and run) and the Node.js client (npm ci,
# unit, npm pack, end to end).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
"$root/scripts/build.sh" asan
"$root/scripts/build.sh" windows
status=0
echo "== macOS compile checks"
"$root/scripts/check-macos.sh" || status=1
echo "== all tests (unit + e2e + package)"
(cd "$root/build" && ctest --output-on-failure --timeout 300) || status=1
echo "== unit tests under ASan + UBSan"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-asan" && ctest --output-on-failure -L unit --timeout 300) || status=1
echo "== Windows unit tests under Wine"
# Side by side: each program spends most of its ~3 s starting Wine, not testing.
(cd "$root/build-windows" && ctest --output-on-failure -L unit --timeout 300 -j "$(nproc)") || status=1
exit $status
