# shellcheck shell=bash
# What the private session scripts (with-session.sh, with-wayland-session.sh) share: the
# session directory, process-group bookkeeping and teardown, waits with a deadline, the D-Bus
# session bus and the accessibility bus. Sourced by them only, never by the tests inside a
# session (those use lib.sh); the sourcing script sets -e, -u, -o pipefail and -m itself.
#
#   source "$(dirname "${BASH_SOURCE[0]}")/session_common.sh"
#   session_begin NAME DIR_PREFIX DIR_MODE "$@"   # usage check, session_dir, teardown traps
#   ... start the display, session_private_environment, start_session_bus, ...
#   session_run "$@"                              # never returns
#
# Every service is started as a background job (a process group of its own under set -m) and
# its pid appended to started_groups right away, so teardown ends it whatever the exit path.
# Set session_log_lines before a failure to show only the last lines of a service's log.

deadline_seconds=${E2E_SESSION_DEADLINE:-30}

# NAME tags the harness's messages; the session directory is DIR_PREFIX.XXXXXX in TMPDIR with
# permissions DIR_MODE. Exits with 2 and creates nothing when no command follows.
#   session_begin NAME DIR_PREFIX DIR_MODE CMD [ARGS...]
session_begin() {
  session_name=$1
  local prefix=$2 mode=$3
  shift 3
  if [[ $# -lt 1 ]]; then
    echo "usage: $0 CMD [ARGS...]" >&2
    exit 2
  fi
  session_dir=$(mktemp -d "${TMPDIR:-/tmp}/$prefix.XXXXXX")
  chmod "$mode" "$session_dir"
  started_groups=()
  trap session_teardown EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}

log() { echo "[$session_name] $*" >&2; }

group_alive() { kill -0 -- "-$1" 2>/dev/null; }

session_teardown() {
  local status=$?
  trap - EXIT INT TERM HUP
  set +e
  local group
  # Newest first: the command, then what it relies on, the display server last.
  for ((i = ${#started_groups[@]} - 1; i >= 0; i--)); do
    kill -TERM -- "-${started_groups[i]}" 2>/dev/null
  done
  local until=$((SECONDS + 5))
  for group in "${started_groups[@]}"; do
    while group_alive "$group" && ((SECONDS < until)); do
      sleep 0.05
    done
    if group_alive "$group"; then
      kill -KILL -- "-$group" 2>/dev/null
    fi
  done
  wait 2>/dev/null
  rm -rf "$session_dir"
  exit "$status"
}

# Polls CONDITION (a command) until it succeeds, the service started last has ended, or the
# deadline passes; on failure shows that service's log.
#   wait_for DESCRIPTION LOG_FILE CONDITION [ARGS...]
wait_for() {
  local what=$1 service_log=$2
  shift 2
  local service=${started_groups[-1]}
  local until=$((SECONDS + deadline_seconds))
  until "$@" >/dev/null 2>&1; do
    local problem=""
    if ! kill -0 "$service" 2>/dev/null; then
      problem="the service ended while waiting for $what"
    elif ((SECONDS >= until)); then
      problem="timed out after ${deadline_seconds}s waiting for $what"
    fi
    if [[ -n "$problem" ]]; then
      log "$problem"
      if [[ -s "$service_log" ]]; then
        # tail -n +1 is the whole log.
        tail -n "${session_log_lines:-+1}" "$service_log" | sed "s/^/[$session_name]   /" >&2
      fi
      return 1
    fi
    sleep 0.05
  done
}

# True once FILE holds one complete line (the servers write their address and a newline).
file_has_line() { [[ -s "$1" ]] && (($(wc -l <"$1") >= 1)); }

# Settings changes (such as IsEnabled) must not leak into the user's stored settings or into
# the next session, and nothing of the caller's own desktop may reach CMD.
session_private_environment() {
  export GSETTINGS_BACKEND=memory
  export XDG_RUNTIME_DIR="$session_dir/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY
}

# The standard session bus, or one configured by CONFIG (a bus configuration file, e.g. one
# that activates no services).
#   start_session_bus [CONFIG]
start_session_bus() {
  local config=(--session)
  if [[ $# -gt 0 ]]; then config=("--config-file=$1"); fi
  # --nofork keeps the daemon, and what it activates, in a process group of ours.
  dbus-daemon "${config[@]}" --nofork --nopidfile --print-address=3 \
    3>"$session_dir/bus" </dev/null >"$session_dir/dbus.log" 2>&1 &
  started_groups+=($!)
  wait_for "the session bus" "$session_dir/dbus.log" file_has_line "$session_dir/bus" || return 1
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$session_dir/bus")
  export DBUS_SESSION_BUS_ADDRESS
}

a11y_bus_answers() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress
}

set_a11y_enabled() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled "variant:boolean:$1"
}

a11y_enabled_is() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled |
    grep -q "boolean $1"
}

# IsEnabled is true with E2E_A11Y=1, else false, and confirmed before CMD starts.
start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately \
    </dev/null >"$session_dir/a11y.log" 2>&1 &
  started_groups+=($!)
  wait_for "the accessibility bus" "$session_dir/a11y.log" a11y_bus_answers || return 1
  local enabled=false
  if [[ "${E2E_A11Y:-0}" == 1 ]]; then enabled=true; fi
  set_a11y_enabled "$enabled" >/dev/null
  wait_for "IsEnabled to turn $enabled" "$session_dir/a11y.log" a11y_enabled_is "$enabled"
}

# Runs CMD in a process group of its own and exits with its status; teardown ends the group.
#   session_run CMD [ARGS...]
session_run() {
  "$@" &
  local command_group=$!
  started_groups+=("$command_group")
  set +e
  wait "$command_group"
  local status=$?
  set -e
  exit "$status"
}
