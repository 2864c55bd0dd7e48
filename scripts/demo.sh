#!/usr/bin/env bash
# The main job: installs what is missing, builds, and drives both programs once.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
printf '{"type":"ping"}\n' | "$root/build/bin/inkpress"
"$root/build/bin/quillpick" check-accessibility || true
