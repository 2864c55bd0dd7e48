#!/usr/bin/python3
"""Latency of inkpress's text paste under sway beyond its fixed pauses, beside the shell approach.

Run inside a Wayland session:
    E2E_BIN_DIR=build/bin tests/e2e/harness/with-wayland-session.sh \
        /usr/bin/python3 tests/e2e/wayland/measure_latency.py build/bin
With E2E_COMPOSITOR=mutter the same runs on GNOME's compositor, where no shell tool pastes (mutter
has neither data control nor virtual keyboards): the earlier text and the PNG are copied by a
remote-desktop client of GLib's (tests/e2e/gnome/remote_desktop_copy.py), and the shell column
stays empty.

inkpress: from writing a paste_text request (wait_before_ms 0) to the paste key-down, measured
as on X11 (tests/e2e/programs/measure_latency.py): the key-down is 20 ms after the log line
"paste_text: pressing V...", and the fixed pauses before that line (20 ms after setting the
clipboard, 20 ms before the modifier, 12 ms settle) are subtracted. No window has the focus.
Shell: `wl-copy --type text/plain;charset=utf-8` from a file (with the type given it runs no
type detection; it returns once its forked server owns the selection), then
`wtype -M ctrl v -m ctrl` (a virtual-keyboard client) until it has sent the key. A compositor
without virtual keyboards (KWin: run inside tests/e2e/harness/with-kde-session.sh) has no such
shell approach, and only inkpress is measured.

The same 10 B paste (wait_before_ms 0, then 50) over a text clipboard and over a PNG of about
20 MB copied with `wl-copy --type image/png`, which the paste saves first (the snapshot) and
restores.
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no cache files next to the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import latency_common  # noqa: E402

RUNS = {"10 B": 15, "5 MB": 5}
COPY = ["wl-copy", "--type", "text/plain;charset=utf-8"]


GNOME_COPY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gnome",
                          "remote_desktop_copy.py")


def set_clipboard(text):
    subprocess.run(COPY, input=text.encode(), check=True)


def copy_on_gnome(*arguments):
    """Like wl-copy: returns once a copier of its own owns the clipboard; it ends once replaced."""
    copier = subprocess.Popen(["/usr/bin/python3", GNOME_COPY, *arguments], stdout=subprocess.PIPE)
    if copier.stdout.readline().strip() != b"ready":
        sys.exit("the GNOME copier did not take the clipboard")


def set_png(path):
    with open(path, "rb") as source:
        subprocess.run(["wl-copy", "--type", "image/png"], stdin=source, check=True)


def offers_virtual_keyboards():
    globals_ = subprocess.run(["wayland-info"], capture_output=True, text=True).stdout
    return "zwp_virtual_keyboard_manager_v1" in globals_


def main():
    texts = latency_common.TEXTS
    copy_text, copy_png = set_clipboard, set_png
    if os.environ.get("E2E_COMPOSITOR") == "mutter":
        copy_text = copy_on_gnome
        copy_png = lambda path: copy_on_gnome("--type", "image/png", path)  # noqa: E731
    inkpress = latency_common.measure_inkpress(texts, RUNS, copy_text)
    shell = None
    if offers_virtual_keyboards():
        shell = latency_common.measure_shell_paste(texts, RUNS, COPY,
                                                   ["wtype", "-M", "ctrl", "v", "-m", "ctrl"])
    latency_common.print_table(latency_common.paste_rows(texts, inkpress, shell))
    png = latency_common.noise_png()
    try:
        latency_common.print_snapshot_table(latency_common.snapshot_rows(copy_text, copy_png, png))
    finally:
        os.unlink(png)


if __name__ == "__main__":
    main()
