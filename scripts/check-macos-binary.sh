#!/usr/bin/env bash
# Checks on a Mac that a program holds ARCH and that this slice asks for macOS MIN or later:
#   scripts/check-macos-binary.sh PROGRAM ARCH MIN
# A program with ARCH alone must hold nothing else; a universal one is checked slice by slice.
set -euo pipefail
program=$1 arch=$2 wanted=$3
archs=$(lipo -archs "$program")
case " $archs " in
  *" $arch "*) ;;
  *) echo "$program: architectures '$archs', no $arch" >&2; exit 1 ;;
esac
if [[ "$archs" != *" "* && "$archs" != "$arch" ]]; then
  echo "$program: architecture $archs, expected $arch" >&2
  exit 1
fi
# Targets before 10.14 carry LC_VERSION_MIN_MACOSX ("version"), later ones LC_BUILD_VERSION
# ("minos").
minimum=$(otool -arch "$arch" -l "$program" | awk '
  $2 == "LC_BUILD_VERSION" { key = "minos" }
  $2 == "LC_VERSION_MIN_MACOSX" { key = "version" }
  key != "" && $1 == key { print $2; exit }')
if [[ "$minimum" != "$wanted" ]]; then
  echo "$program ($arch): minimum macOS '$minimum', expected $wanted" >&2
  exit 1
fi
echo "$program ($arch): macOS $minimum or later"
