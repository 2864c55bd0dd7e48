#!/usr/bin/env bash
# The client's checks, one step per call (CTest runs them; see CMakeLists.txt):
#   check.sh setup   install the pinned dev dependencies (npm ci), compile the package and tests
#   check.sh unit    unit tests against the fake programs
#   check.sh pack    `npm pack` gives a tarball that installs, imports and type-checks in an app
#   check.sh e2e     end-to-end tests (inside tests/e2e/harness/with-session.sh)
# Uses whichever node and npm come first in PATH (Node 18 or later).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
export npm_config_audit=false npm_config_fund=false npm_config_update_notifier=false

step=${1:?usage: check.sh setup|unit|pack|e2e}
case "$step" in
  setup)
    echo "node $(node --version), npm $(npm --version)"
    npm ci
    npm run build
    npm run build:test
    ;;
  unit)
    node --test build-test/test/*.test.js
    ;;
  e2e)
    node --test build-test/test/e2e/*.test.js
    ;;
  pack)
    work=$(mktemp -d "${TMPDIR:-/tmp}/client-pack.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # dist/ was compiled by the setup step.
    npm pack --ignore-scripts --pack-destination "$work" >"$work/pack.log" 2>&1 || { cat "$work/pack.log" >&2; exit 1; }
    tarball=$(ls "$work"/*.tgz)
    contents=$(tar -tzf "$tarball")
    for wanted in package/package.json package/README.md package/dist/index.js package/dist/index.d.ts; do
      grep -qx "$wanted" <<<"$contents" || { echo "FAIL: $wanted missing from the tarball" >&2; exit 1; }
    done
    if grep -q '^package/\(test\|build-test\|node_modules\)/' <<<"$contents"; then
      echo "FAIL: the tarball holds test or build files:" >&2
      grep '^package/\(test\|build-test\|node_modules\)/' <<<"$contents" >&2
      exit 1
    fi
    # A host application that installs the tarball (no network: it has no dependencies) and
    # uses it from JavaScript and from strict TypeScript.
    app="$work/app"
    mkdir "$app"
    cp "$here/scripts/pack-app/package.json" "$here/scripts/pack-app/app.ts" "$app/"
    (cd "$app" && npm install --offline "$tarball" >/dev/null)
    (cd "$app" && node --input-type=module -e "
      import { Inkpress, Quillpick, quillpick, RequestTimeoutError } from 'inkpress-quillpick';
      if (typeof Inkpress.start !== 'function' || !(quillpick instanceof Quillpick)) process.exit(1);
      if (new RequestTimeoutError('ping', 5).code !== 'TIMEOUT') process.exit(1);
    ")
    (cd "$app" && "$here/node_modules/.bin/tsc" --noEmit --strict --module nodenext \
      --moduleResolution nodenext --target es2022 --types node --typeRoots "$here/node_modules/@types" app.ts)
    echo "PASS: $(basename "$tarball") ($(wc -l <<<"$contents") files) installs, imports and type-checks"
    ;;
  *)
    echo "unknown step: $step" >&2
    exit 2
    ;;
esac
