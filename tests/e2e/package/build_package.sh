#!/usr/bin/env bash
# Builds out/inkpress-quillpick_*.deb from the sources of this checkout and records its path in
# out/package.path for the tests that use it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
package=$("$root/scripts/package.sh" | tail -n 1)
echo "$package" >"$root/out/package.path"
echo "built $package"
