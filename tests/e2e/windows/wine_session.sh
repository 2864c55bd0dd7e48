#!/usr/bin/env bash
# Runs CMD in a Wine session on the private X session it is started in (with-session.sh CMD
# runs this): the run's Wine prefix (E2E_WINEPREFIX, made once by prefix.sh), Wine's debugger
# off so a crashing program ends at once instead of waiting in it, one Windows process kept
# alive for the whole command (the Wine session, and with it the clipboard it bridges to X,
# ends with its last process), and wineserver -k at the end whatever the exit path.
#
#   tests/e2e/harness/with-session.sh tests/e2e/windows/wine_session.sh CMD [ARGS...]
set -euo pipefail
export WINEPREFIX=${E2E_WINEPREFIX:?E2E_WINEPREFIX names the Wine prefix of this run}
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEDEBUG=-all
windows_bin=${E2E_WINDOWS_BIN_DIR:?E2E_WINDOWS_BIN_DIR names build-windows/bin}
for program in inkpress quillpick e2e_testwin; do
  [[ -f "$windows_bin/$program.exe" ]] ||
    { echo "missing $windows_bin/$program.exe: build it with scripts/build.sh windows" >&2; exit 1; }
done

end_wine() { wineserver -k 2>/dev/null || true; }
trap end_wine EXIT
# A server left behind by an earlier command that was killed would serve another display.
end_wine
wine "$windows_bin/e2e_testwin.exe" keepalive </dev/null >/dev/null 2>&1 &
"$@"
