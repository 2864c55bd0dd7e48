#!/usr/bin/env bash
# Compile checks of the macOS build, run on Linux where no Apple SDK exists (see tests/macos/):
#  - availability: each program's portable C++ sources against libc++ with Apple's availability
#    annotations on, for the program's oldest macOS and architectures;
#  - Objective-C++: both macOS backends and what they share (src/common/macos) parsed against
#    GNUstep's Foundation/AppKit plus our declarations of the Apple interfaces GNUstep lacks. A
#    guard against slips (selectors, signatures, bridged casts, ARC), not proof that the
#    backends work on a Mac.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-macos-check"
clang=/usr/bin/clang++-16
libcxx=/usr/lib/llvm-16/include/c++/v1
started=$SECONDS

# A tree configured for the macOS backend tells which sources each program compiles.
mkdir -p "$build/.cmake/api/v1/query"
touch "$build/.cmake/api/v1/query/codemodel-v2"
cmake -S "$root" -B "$build" -DPLATFORM_BACKEND=macos -DBUILD_TESTING=OFF \
  -DBUILD_BENCHMARKS=OFF -DCMAKE_C_COMPILER=/usr/bin/clang-16 -DCMAKE_CXX_COMPILER="$clang" \
  -DCMAKE_OBJCXX_COMPILER="$clang" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }

status=0
python3 "$root/tests/macos/check_availability.py" "$build" "$build/availability" "$clang" \
  "$libcxx" inkpress=x86_64-apple-macosx10.12 \
  quillpick=x86_64-apple-macosx10.15,arm64-apple-macosx11 || status=1

objcxx_flags=(
  -x objective-c++ -std=c++20 -fsyntax-only -fobjc-arc -fblocks -fobjc-runtime=gnustep-2.0
  -fobjc-exceptions -Wall -Wextra -Werror
  -DGNUSTEP -DGNUSTEP_BASE_LIBRARY=1 -DGNU_GUI_LIBRARY=1 -DGNU_RUNTIME=1
  -D_NATIVE_OBJC_EXCEPTIONS -D__ASSERT_MACROS_DEFINE_VERSIONS_WITHOUT_UNDERSCORES=0
  -isystem "$root/tests/macos/objcxx" -isystem /usr/include/GNUstep
  # On a Mac AppKit brings ApplicationServices: a source that imports AppKit alone sees the
  # stand-in's declarations of what GNUstep lacks too.
  -include ApplicationServices/ApplicationServices.h
  -idirafter "$(gcc -print-file-name=include)" -I "$root/src"
)
for source in "$root"/src/*/platform/macos/*.mm "$root"/src/common/macos/*.mm; do
  name=${source#"$root"/}
  if "$clang" "${objcxx_flags[@]}" "$source"; then
    echo "objective-c++ $name: ok"
  else
    echo "objective-c++ $name: FAILED"
    status=1
  fi
done
echo "macOS compile checks: $((SECONDS - started)) s"
exit $status
