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
#   record DIR              every type of the clipboard and its bytes, into DIR
#   record_twice DIR        the same, noting the types whose owner renders them anew each time
#   expect_as_recorded WHAT DIR  fails unless the clipboard holds what DIR recorded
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

# The content's types: what the owner lists but the selection protocol's own targets and the
# owner token our Wayland sources add.
content_types() {
  clipboard_targets | grep -v -x -E 'TARGETS|TIMESTAMP|MULTIPLE|SAVE_TARGETS|application/x-clipboard-owner-[0-9]+' || true
}
# Every type's bytes into directory $1 (its list in $1/types, type N's bytes in $1/N).
record() {
  rm -rf "$1"
  mkdir -p "$1"
  content_types >"$1/types"
  local index=0 type
  while IFS= read -r type; do
    read_type "$type" >"$1/$index" || e2e_fail "cannot read $type"
    index=$((index + 1))
  done <"$1/types"
}
# As record, reading everything twice: the types whose bytes differ between the two reads (an
# owner that renders a type anew for each request, a time stamp inside) are listed in $1/varying.
record_twice() {
  record "$1"
  record "$1.again"
  cmp -s "$1/types" "$1.again/types" || e2e_fail "the owner's types changed between two reads"
  : >"$1/varying"
  local index=0 type
  while IFS= read -r type; do
    cmp -s "$1/$index" "$1.again/$index" || echo "$type" >>"$1/varying"
    index=$((index + 1))
  done <"$1/types"
  rm -rf "$1.again"
}
# The clipboard holds what directory $2 recorded: the same types in the same order, each with
# the same bytes; a type its owner varied itself (record_twice) need only be there, not empty.
expect_as_recorded() {
  local what=$1 now="$e2e_temp_dir/now"
  record "$now"
  cmp -s "$2/types" "$now/types" ||
    e2e_fail "$what: the types were [$(tr '\n' ' ' <"$2/types")], now [$(tr '\n' ' ' <"$now/types")]"
  local index=0 type
  while IFS= read -r type; do
    if [[ -f "$2/varying" ]] && grep -qxF -- "$type" "$2/varying"; then
      [[ -s "$now/$index" ]] || e2e_fail "$what: $type is empty now"
    else
      cmp -s "$2/$index" "$now/$index" ||
        e2e_fail "$what: $type differs ($(wc -c <"$2/$index") bytes before, $(wc -c <"$now/$index") now)"
    fi
    index=$((index + 1))
  done <"$2/types"
}
