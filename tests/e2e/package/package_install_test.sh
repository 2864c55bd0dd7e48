#!/usr/bin/env bash
# The Debian package, used the way a host application uses it: its programs paste into a real
# application and read the selection back (through the accessibility route, so quillpick's module
# is found), and what they leave on the clipboard stays pasteable after they exit (the clipboard
# keeper is found). Twice: unpacked into a temporary root (a relocated install: helpers found
# relative to the program), then installed on the machine with apt (dependencies resolved
# from the package's control data) and removed again. Runs inside with-session.sh with the
# accessibility bus enabled; the machine install needs root and is skipped without it.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
package=$(cat "$root_dir/out/package.path")
name=$(dpkg-deb --field "$package" Package)

clipboard_text() { xclip -selection clipboard -o 2>/dev/null; }
clipboard_is() { [[ "$(clipboard_text; echo x)" == "$1x" ]]; }
# A keeper process runs from PATH (it may have been started under a name with "bin/../").
keeper_running() {
  local want pid
  want=$(realpath "$1")
  for pid in $(pgrep -f -- clipboard-keeper); do
    [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == "$want" ]] && return 0
  done
  return 1
}
package_installed() { [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null)" == ii* ]]; }
apt_get() { apt-get -o DPkg::Lock::Timeout=600 -q -y "$@"; }

# PREFIX/bin/inkpress pastes TEXT into a fresh text window and exits; PREFIX/bin/quillpick reads
# the window's whole text back through accessibility; the clipboard, served by
# PREFIX/libexec/clipboard-keeper, holds the text it held before (put back at the exit) or, when
# it held none, the pasted text.
exercise() {
  local prefix=$1 text=$2
  local dump="$e2e_temp_dir/content.$RANDOM" log="$e2e_temp_dir/inkpress.log"
  local earlier
  earlier=$(clipboard_text || true)
  e2e_start_textwin --text "ab" --select 2:2 --dump "$dump"
  local request
  request=$(printf '{"type":"execute","actions":[{"type":"paste_text","text":"%s"},{"type":"key_press","key":"a","modifiers":["ctrl"]}]}' "$text")
  local answer
  answer=$(printf '%s\n' "$request" | "$prefix/bin/inkpress" 2>"$log")
  [[ "$answer" == *'{"type":"done","success":true,"error":null}' ]] ||
    e2e_fail "$prefix/bin/inkpress answered: $answer (log: $(tail -n 5 "$log"))"
  e2e_wait_until "the pasted text in the window" e2e_file_equals "$dump" "ab$text"
  ! grep -q "not kept after exit" "$log" || e2e_fail "hand-over failed: $(grep "not kept" "$log")"
  e2e_wait_until "the clipboard kept after inkpress exited" clipboard_is "${earlier:-$text}"
  keeper_running "$prefix/libexec/clipboard-keeper" ||
    e2e_fail "no $prefix/libexec/clipboard-keeper serves the clipboard: $(pgrep -a -f keeper || true)"

  local selection
  selection=$("$prefix/bin/quillpick" get-selection 2>"$e2e_temp_dir/quillpick.log")
  [[ "$selection" == "{\"success\":true,\"text\":\"ab$text\",\"method\":\"accessibility\"}" ]] ||
    e2e_fail "$prefix/bin/quillpick answered: $selection (log: $(tail -n 5 "$e2e_temp_dir/quillpick.log"))"
  kill "$TEXTWIN_PID"
  echo "ok: $prefix (keeper and module found)"
}

# Another run of this test on the machine (a second checkout) must not install or remove the
# package under this one.
exec {lock}>"${TMPDIR:-/tmp}/$name-install-test.lock"
flock "$lock"

# Unpacked: the programs find the keeper and the module relative to their own directory. With the
# package installed, the configured absolute places would hide a failure of that, so start clean.
if package_installed; then
  [[ $(id -u) -eq 0 ]] || e2e_fail "$name is installed; the relocated check needs it removed"
  apt_get remove "$name" >/dev/null
fi
unpacked="$e2e_temp_dir/root"
dpkg-deb -x "$package" "$unpacked"
exercise "$unpacked/usr" "relocated paste"

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: installing on the machine needs root"
  echo PASS
  exit 0
fi
trap 'apt_get remove "$name" >/dev/null 2>&1 || true; e2e_cleanup' EXIT
apt_get install --no-install-recommends "$package" >"$e2e_temp_dir/apt.log" ||
  e2e_fail "apt-get install failed: $(tail -n 20 "$e2e_temp_dir/apt.log")"
package_installed || e2e_fail "$name is not installed after apt-get install"
for file in /usr/bin/inkpress /usr/bin/quillpick /usr/libexec/clipboard-keeper; do
  dpkg -S "$file" >/dev/null || e2e_fail "$file does not belong to the package"
done
exercise /usr "installed paste"
apt_get remove "$name" >/dev/null
! package_installed || e2e_fail "$name still installed after removal"
[[ ! -e /usr/bin/inkpress && ! -e /usr/libexec/clipboard-keeper ]] || e2e_fail "files left after removal"
echo PASS
