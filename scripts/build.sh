#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh            -> build/        (RelWithDebInfo)
#   scripts/build.sh asan       -> build-asan/   (Debug, ASan + UBSan)
#   scripts/build.sh windows    -> build-windows/bin/*.exe (Release, mingw-w64, static; its unit
#                                  tests run under Wine: ctest -L unit in build-windows/)
# Both with warnings as errors; ccache is used when it is installed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
flavour=${1:-release}
case "$flavour" in
  release) dir="$root/build"; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) dir="$root/build-asan"; args=(-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON) ;;
  windows)
    dir="$root/build-windows"
    args=(-DCMAKE_BUILD_TYPE=Release -DPLATFORM_BACKEND=windows -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=OFF
          -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake") ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
args+=(-DWARNINGS_AS_ERRORS=ON)
if command -v ccache >/dev/null; then
  # Paths below the checkout are hashed relative to it, so clones and work trees share hits.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
