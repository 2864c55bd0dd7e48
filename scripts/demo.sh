#!/usr/bin/env bash
# The main job: installs what is missing, builds, and shows both programs at work in a private
# desktop session (Xvfb, D-Bus, accessibility bus, window manager):
#   1. a text window starts;
#   2. inkpress pastes a text into it and presses Control+A (select all);
#   3. quillpick reads the selection back;
#   4. both programs' answers are printed and a screenshot is saved to out/demo.png.
# Exits 0 when the selection quillpick read is the text the window shows.
#
#   scripts/demo.sh wayland   the same in a headless sway session (a native Wayland window, the
#                             virtual keyboard and data control; no screenshot)
#   scripts/demo.sh gnome     the same on headless mutter, GNOME's compositor (keys and the
#                             clipboard through its remote desktop); mutter lets ordinary clients
#                             capture nothing, so the window saves what it shows itself, to
#                             out/demo-gnome.png
#   scripts/demo.sh kde       the same in a headless KDE Plasma session (KWin: a native Wayland
#                             window, KWin's fake input and data control); the screenshot of the
#                             window, taken by Spectacle through KWin, is out/demo-kde.png
# shellcheck source-path=SCRIPTDIR/..
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="$root/build/bin"
out="$root/out"
harness="$root/tests/e2e/harness"

log() { echo "[demo] $*" >&2; }

# Runs inside the private session, with the e2e tests' helpers (lib.sh and the programs'
# helpers) already sourced.
inside_session() {
  local display_server=$1

  log "starting the text window"
  local window_args=(--title "inkpress + quillpick demo" --text "Before the demo. " --select 17:17
    --dump "$e2e_temp_dir/content")
  if [[ "$display_server" == gnome ]]; then
    gnome_start_window "${window_args[@]}"
  elif [[ "$display_server" != x11 ]]; then
    e2e_start_wayland_textwin "${window_args[@]}"
  else
    GDK_BACKEND=x11 e2e_start_textwin "${window_args[@]}"
  fi

  log "sending inkpress a request: paste a text, then press Control+A"
  inkpress_start
  local request='{"type":"execute","actions":[{"type":"paste_text","text":"Pasted by inkpress: hello, world!"},{"type":"key_press","key":"a","modifiers":["ctrl"]}]}'
  inkpress_request "$request"
  local expected="Before the demo. Pasted by inkpress: hello, world!"
  e2e_wait_until "the pasted text in the window" e2e_file_equals "$e2e_temp_dir/content" "$expected"

  log "asking quillpick for the selection"
  local selection
  selection=$("$quillpick_bin" get-selection 2>"$e2e_temp_dir/quillpick.log")

  local screenshot="$out/demo.png"
  mkdir -p "$out"
  case "$display_server" in
    wayland) screenshot="(none: the Wayland session has no screen capture)" ;;
    gnome)
      screenshot="$out/demo-gnome.png"
      peer_request "snapshot $screenshot" || e2e_fail "the window did not save its picture"
      ;;
    kde)
      screenshot="$out/demo-kde.png"
      spectacle --background --nonotify --activewindow --output "$screenshot" >/dev/null 2>&1
      ;;
    *) import -window root "$out/demo.png" ;;
  esac
  inkpress_stop

  echo "inkpress request:   $request"
  echo "inkpress answered:"
  sed 's/^/  /' "$INKPRESS_OUT"
  echo "quillpick get-selection answered:"
  echo "  $selection"
  echo "window content:     $(cat "$e2e_temp_dir/content")"
  echo "screenshot:         $screenshot"

  expect_success
  [[ "$(json_member "$selection" success)" == true &&
    "$(json_member "$selection" text)" == "$(json_string "$expected")" ]] ||
    e2e_fail "quillpick did not read the selection; its log: $(tail -n 5 "$e2e_temp_dir/quillpick.log")"
  log "done"
}

if [[ "${1:-}" == --inside-session ]]; then
  display_server=${2:-x11}
  export E2E_DEADLINE=${DEMO_DEADLINE:-${E2E_DEADLINE:-15}} E2E_BIN_DIR="$bin" \
    E2E_TEXTWIN="$bin/e2e_textwin"
  # shellcheck source=tests/e2e/harness/lib.sh
  source "$harness/lib.sh"
  if [[ "$display_server" == gnome ]]; then
    # shellcheck source=tests/e2e/gnome/gnome_lib.sh
    source "$root/tests/e2e/gnome/gnome_lib.sh"
  elif [[ "$display_server" != x11 ]]; then
    # shellcheck source=tests/e2e/wayland/wayland_lib.sh
    source "$root/tests/e2e/wayland/wayland_lib.sh"
  else
    # shellcheck source=tests/e2e/programs/programs_lib.sh
    source "$root/tests/e2e/programs/programs_lib.sh"
  fi
  inside_session "$display_server"
  exit 0
fi

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
# A slow or busy machine gets more time to start the session's servers.
case "${1:-}" in
  wayland | gnome | kde)
    session=with-wayland-session.sh compositor=sway
    case "$1" in
      gnome) compositor=mutter ;;
      kde) session=with-kde-session.sh ;;
    esac
    E2E_COMPOSITOR=$compositor E2E_A11Y=1 E2E_BIN_DIR="$bin" \
      E2E_SESSION_DEADLINE=${E2E_SESSION_DEADLINE:-30} \
      "$harness/$session" "$root/scripts/demo.sh" --inside-session "$1"
    exit 0
    ;;
esac
E2E_A11Y=1 E2E_SESSION_DEADLINE=${E2E_SESSION_DEADLINE:-30} \
  "$harness/with-session.sh" "$root/scripts/demo.sh" --inside-session
