#!/usr/bin/env bash
# Builds the Debian package: a Release build of the programs in build-package/ (installed under
# /usr, hardened with Debian's build flags), packed by CPack; the result is copied to out/ and
# its path printed.
#   scripts/package.sh          -> out/inkpress-quillpick_VERSION_ARCH.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir="$root/build-package"
out="$root/out"
jobs=$(nproc 2>/dev/null || echo 2)

# Debian's hardening flags (stack protector, fortified functions, full RELRO, bind now), as
# a package built by Debian's own tools would have them. No compiler version stamps in the
# binaries: -fno-ident for ours, packaging/strip.sh for the ones linked in.
# The optimisation is the Release build's, and debug information would only be stripped again.
# Given on every configure, so a change of flags rebuilds.
# dpkg-buildflags maps the current directory away in file names: the same one on every run, so
# the flags (and the build) stay the same wherever this script is called from.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CFLAGS_MAINT_STRIP="-g -O2" DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cppflags=$(dpkg-buildflags --get CPPFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS) -fno-ident" \
  -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS) -fno-ident" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" -DCMAKE_STRIP="$root/packaging/strip.sh" >/dev/null
cmake --build "$dir" -j "$jobs"
rm -rf "$dir/cpack"
(cd "$dir" && cpack -G DEB >/dev/null)
mkdir -p "$out"
rm -f "$out"/inkpress-quillpick_*.deb
package=$(find "$dir/cpack" -maxdepth 1 -name 'inkpress-quillpick_*.deb')
cp "$package" "$out/"
echo "$out/$(basename "$package")"
