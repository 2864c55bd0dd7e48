#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages/*.txt that are not installed yet.
# Safe to run repeatedly; it does nothing when everything is present.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

wanted=()
for list in "$here"/packages/*.txt; do
  while read -r pkg _; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    wanted+=("$pkg")
  done <"$list"
done

# Installed packages, and the names they provide: a package that provides a listed name
# satisfies it (for example a Node.js build whose package provides npm).
declare -A present=()
while read -r status pkg provides; do
  [[ "$status" == ii* ]] || continue
  present[$pkg]=1
  IFS=',' read -ra provided <<<"$provides"
  for name in "${provided[@]}"; do
    name=${name%%(*}
    name=${name// /}
    [[ -n "$name" ]] && present[$name]=1
  done
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n')

missing=()
for pkg in "${wanted[@]}"; do
  [[ -n "${present[$pkg]:-}" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
