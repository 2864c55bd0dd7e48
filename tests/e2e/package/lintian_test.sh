#!/usr/bin/env bash
# lintian finds no error in the package; warnings and remarks are shown for the record.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
package=$(cat "$root/out/package.path")
echo "lintian $(lintian --version | awk '{print $2}') on $(basename "$package")"
lintian --display-info --display-experimental --pedantic --fail-on error "$package"
echo "PASS: no lintian errors"
