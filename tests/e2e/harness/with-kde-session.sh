#!/usr/bin/env bash
# Runs one command inside a private KDE Plasma Wayland session and tears it down afterwards.
#
#   tests/e2e/harness/with-kde-session.sh CMD [ARGS...]
#
# The session: a D-Bus session bus, the accessibility bus and a headless KWin (virtual output
# 1280x800, no lock screen) whose data directories hold desktop files that grant KWin's
# restricted interfaces (fake input, window management) to $E2E_BIN_DIR/inkpress and quillpick,
# as the package's desktop file does for the installed programs, and to the tests' own observer
# of the active window (e2e_active_app). The RemoteDesktop portal (with
# its KDE backend) is activated on the bus on demand. CMD sees WAYLAND_DISPLAY,
# DBUS_SESSION_BUS_ADDRESS, XDG_CURRENT_DESKTOP=KDE and an XDG_RUNTIME_DIR and configuration,
# cache and data directories of its own; DISPLAY is unset. Its exit status is returned.
#
# Environment of the caller:
#   E2E_KDE_GRANT=0   no desktop file names inkpress and quillpick: KWin does not offer them
#                     its restricted interfaces
#   E2E_KDE_PORTAL=0  the session bus activates no services, so there is no portal either
#   E2E_KDE_PORTAL=ungranted  the portal runs, but KWin does not grant its KDE backend fake input
#                     either, so the backend refuses every remote-desktop session
#   E2E_A11Y=1        the accessibility bus reports IsEnabled true before CMD starts
#   E2E_XKB_LAYOUT    KWin's keyboard layout (default us)
#   E2E_SESSION_DEADLINE  seconds each start-up step may take (default 30)
#
# KWin runs as the calling user. Debian's binary carries the file capability cap_sys_resource,
# which a container's bounding set may lack (then exec fails with "Operation not permitted"): a
# copy without it runs instead, under the same name, which KWin needs to find its own plugins.
set -euo pipefail
set -m

# shellcheck source=session_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/session_common.sh"
session_begin with-kde-session e2e-kde 700 "$@"
session_log_lines=40
socket_name=wayland-kde

# Desktop files in a data directory of KWin's own: KWin reads every desktop file of its data
# directories to tell which programs to grant its restricted interfaces, and a few files are
# read in a moment where the system's thousand take seconds.
write_grants() {
  local applications="$session_dir/kwin-data/applications" program
  mkdir -p "$applications"
  local programs=(e2e_active_app)
  if [[ "${E2E_KDE_GRANT:-1}" == 1 ]]; then programs+=(inkpress quillpick); fi
  for program in "${programs[@]}"; do
    {
      echo "[Desktop Entry]"
      echo "Type=Application"
      echo "Name=$program (test build)"
      echo "Exec=$(realpath "${E2E_BIN_DIR:?E2E_BIN_DIR names build/bin}/$program")"
      echo "NoDisplay=true"
      echo "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_plasma_window_management"
    } >"$applications/$program-test.desktop"
  done
  # The portal's KDE backend types through fake input too, and Spectacle takes screenshots
  # through KWin, each granted by its own desktop file.
  local system=/usr/share/applications
  if [[ -f "$system/org.kde.spectacle.desktop" ]]; then ln -s "$system/org.kde.spectacle.desktop" "$applications/"; fi
  local portal=$system/org.freedesktop.impl.portal.desktop.kde.desktop
  if [[ -f "$portal" && "${E2E_KDE_PORTAL:-1}" != ungranted ]]; then ln -s "$portal" "$applications/"; fi
}

# A session bus that activates nothing: no portal, as on a desktop without one installed.
write_bus_without_services() {
  cat >"$session_dir/bus-without-services.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$session_dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}

kwin_answers() { WAYLAND_DISPLAY=$socket_name wayland-info >/dev/null; }

start_kwin() {
  mkdir "$session_dir/kwin-bin"
  cp /usr/bin/kwin_wayland "$session_dir/kwin-bin/kwin_wayland"
  XDG_DATA_DIRS="$session_dir/kwin-data" XKB_DEFAULT_LAYOUT="${E2E_XKB_LAYOUT:-us}" \
    "$session_dir/kwin-bin/kwin_wayland" --virtual --width 1280 --height 800 \
    --socket "$socket_name" --no-lockscreen </dev/null >"$session_dir/kwin.log" 2>&1 &
  started_groups+=($!)
  wait_for "KWin's socket" "$session_dir/kwin.log" test -S "$XDG_RUNTIME_DIR/$socket_name" || return 1
  wait_for "KWin to answer" "$session_dir/kwin.log" kwin_answers
}

session_private_environment
unset DISPLAY XAUTHORITY SWAYSOCK
export XDG_CONFIG_HOME="$session_dir/config" XDG_CACHE_HOME="$session_dir/cache"
export XDG_DATA_HOME="$session_dir/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
# What the bus hands to the services it activates (the portal) as much as what CMD sees.
export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
export WAYLAND_DISPLAY=$socket_name
export XKB_DEFAULT_LAYOUT=${E2E_XKB_LAYOUT:-us}

write_grants
if [[ "${E2E_KDE_PORTAL:-1}" == 0 ]]; then
  write_bus_without_services
  start_session_bus "$session_dir/bus-without-services.conf"
else
  start_session_bus
fi
start_accessibility_bus
start_kwin

session_run "$@"
