# For the test scripts that run in an X11 session and in a Wayland one alike: the programs'
# helpers of the session they find themselves in, and independent peers that read and set the
# clipboard and press keys there (xclip and xdotool on X11; wl-paste, wl-copy and wtype on
# Wayland, with a second inkpress for the key on KWin; on mutter, which has no data control, the
# GTK test window reads, a remote-desktop client of GLib's copies, and a second inkpress presses
# the key). Source after the harness library:
#   source "$(dirname "$0")/../harness/lib.sh"; source "$(dirname "$0")/session_peers.sh"
#
#   read_type TYPE          the clipboard's bytes in TYPE, on standard output
#   copy_file_as TYPE FILE  another program copies FILE's bytes as TYPE and serves them
#   start_window ARGS...    the GTK test window (e2e_start_textwin's arguments); on mutter the
#                           clipboard's reader, so keep one open to read
#   press_a_key             a key press in the focused window
#   qt_platform             the Qt platform plugin for the session (QT_QPA_PLATFORM)
if [[ "${E2E_COMPOSITOR:-}" == mutter ]]; then
  source "$(dirname "${BASH_SOURCE[0]}")/../gnome/gnome_lib.sh"
  copy_file_as() { without_inkpress_input copy_file_elsewhere "$1" "$2"; }
  start_window() { without_inkpress_input gnome_start_window "$@"; }
  press_a_key() { press_with_inkpress x '[]'; }
  qt_platform=wayland
elif [[ -n "${WAYLAND_DISPLAY:-}" ]]; then
  source "$(dirname "${BASH_SOURCE[0]}")/../wayland/wayland_lib.sh"
  read_type() { wl-paste --no-newline -t "$1"; }
  copy_file_as() { without_inkpress_input wl-copy -t "$1" <"$2"; }
  start_window() { without_inkpress_input e2e_start_wayland_textwin "$@"; }
  press_a_key() { wtype x; }
  # KWin offers no virtual keyboard to other programs: a second inkpress presses the key.
  [[ "${XDG_CURRENT_DESKTOP:-}" != KDE ]] || press_a_key() { press_with_inkpress x '[]'; }
  qt_platform=wayland
else
  source "$(dirname "${BASH_SOURCE[0]}")/programs_lib.sh"
  read_type() { xclip -selection clipboard -o -t "$1"; }
  copy_file_as() { without_inkpress_input xclip -selection clipboard -t "$1" -i "$2"; }
  start_window() { without_inkpress_input e2e_start_textwin "$@"; }
  press_a_key() { xdotool key x; }
  qt_platform=xcb
fi
