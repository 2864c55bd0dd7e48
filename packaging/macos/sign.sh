#!/usr/bin/env bash
# Signs inkpress and quillpick for the hardened runtime with the entitlements next to this script.
#
# Usage: packaging/macos/sign.sh IDENTITY BINARY...
#   IDENTITY  a code-signing identity ("Developer ID Application: ..." or its SHA-1 hash), or "-"
#             for an ad-hoc signature on a development machine.
#   BINARY    the executables to sign, for example build/bin/inkpress build/bin/quillpick.
#
# Every argument reaches codesign as one element of its argument vector; nothing is evaluated.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 IDENTITY BINARY..." >&2
  exit 2
fi

identity=$1
shift
script_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
entitlements="$script_dir/entitlements.plist"

plutil -lint "$entitlements" >/dev/null

sign_args=(--force --options runtime --entitlements "$entitlements" --sign "$identity")
# A secure timestamp is needed for notarization; ad-hoc signatures cannot carry one.
if [[ $identity != "-" ]]; then
  sign_args+=(--timestamp)
fi

for binary in "$@"; do
  if [[ ! -f $binary ]]; then
    echo "not a file: $binary" >&2
    exit 1
  fi
  # An absolute path can never be taken for an option.
  path="$(cd -- "$(dirname -- "$binary")" && pwd)/$(basename -- "$binary")"
  codesign "${sign_args[@]}" "$path"
  codesign --verify --strict --verbose=2 "$path"
done
