#!/usr/bin/env bash
# Makes (create, inside with-session.sh) or removes (remove) the Wine prefix the Windows
# end-to-end tests of one run share, E2E_WINEPREFIX. Making it takes 10-20 s; every test then
# starts its Wine session on it in about a second. Mono and Gecko are left out: no test needs
# .NET or Wine's HTML engine, and installing them would need the network.
set -euo pipefail
export WINEPREFIX=${E2E_WINEPREFIX:?E2E_WINEPREFIX names the Wine prefix of this run}
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEDEBUG=-all
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
case "${1:-}" in
  create)
    wineboot --init >/dev/null 2>&1
    wineserver -w
    [[ -f "$WINEPREFIX/system.reg" ]] || { echo "wineboot made no prefix" >&2; exit 1; }
    ;;
  remove) ;;
  *) echo "usage: $0 create|remove" >&2; exit 2 ;;
esac
