# Helpers for the tests inside with-wayland-session.sh on mutter (E2E_COMPOSITOR=mutter): the
# Wayland helpers, with the clipboard read and set by a GTK program instead of wl-clipboard
# (mutter has no data control, and tells only the focused client about the clipboard). The
# window under test answers as that program: start it with gnome_start_window. Source after the
# harness library:
#   source "$(dirname "$0")/../harness/lib.sh"; source "$(dirname "$0")/gnome_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../wayland/wayland_lib.sh"

peer_dir="$e2e_temp_dir/clipboard-peer"
mkdir -p "$peer_dir"

# Starts the test text window (ARGS as for e2e_start_wayland_textwin) as the clipboard peer.
gnome_start_window() {
  e2e_start_wayland_textwin --clipboard-peer "$peer_dir" "$@"
  PEER_PID=$TEXTWIN_PID
}

peer_answered() { [[ -e "$peer_dir/reply" || -e "$peer_dir/reply.none" ]]; }

# Asks the peer window REQUEST ("targets", "read TYPE", "copy") and waits for its answer; true
# when it answered with bytes (in $peer_dir/reply).
peer_request() {
  rm -f "$peer_dir/reply" "$peer_dir/reply.none"
  printf '%s\n' "$1" >"$peer_dir/request"
  kill -USR2 "${PEER_PID:?no clipboard peer window}"
  e2e_wait_until "the clipboard peer's answer to '$1'" peer_answered
  [[ -e "$peer_dir/reply" ]]
}

clipboard_targets() { peer_request targets && cat "$peer_dir/reply"; }
read_type() { peer_request "read $1" && cat "$peer_dir/reply"; }
clipboard_text() { read_type 'text/plain;charset=utf-8'; }
clipboard_is() { [[ "$(clipboard_text; echo x)" == "$1x" ]]; }

# Copies $1 from the peer window, as a user's copy in another program would.
set_clipboard_elsewhere() {
  printf '%s' "$1" >"$peer_dir/copy"
  peer_request copy || e2e_fail "the peer window did not copy"
  e2e_wait_until "the peer window to own the clipboard" clipboard_is "$1"
}

# Another program copies FILE's bytes as TYPE: a remote-desktop client written on GLib
# (remote_desktop_copy.py) owns the clipboard until another client takes it.
copy_file_elsewhere() {
  local out="$e2e_temp_dir/copier.out"
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/remote_desktop_copy.py" --type "$1" "$2" \
    >"$out" 2>>"$e2e_temp_dir/copier.log" &
  e2e_cleanup_pids+=($!)
  e2e_wait_until "the copier to own the clipboard" grep -qx ready "$out"
}
