#!/usr/bin/python3
"""Latency of inkpress's text paste under sway beyond its fixed pauses, beside the shell approach.

Run inside a Wayland session:
    E2E_BIN_DIR=build/bin tests/e2e/harness/with-wayland-session.sh \
        /usr/bin/python3 tests/e2e/wayland/measure_latency.py build/bin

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


def set_clipboard(text):
    subprocess.run(COPY, input=text.encode(), check=True)


def set_png(path):
    with open(path, "rb") as source:
        subprocess.run(["wl-copy", "--type", "image/png"], stdin=source, check=True)


def offers_virtual_keyboards():
    globals_ = subprocess.run(["wayland-info"], capture_output=True, text=True).stdout
    return "zwp_virtual_keyboard_manager_v1" in globals_


def main():
    texts = latency_common.TEXTS
    inkpress = latency_common.measure_inkpress(texts, RUNS, set_clipboard)
    shell = None
    if offers_virtual_keyboards():
        shell = latency_common.measure_shell_paste(texts, RUNS, COPY,
                                                   ["wtype", "-M", "ctrl", "v", "-m", "ctrl"])
    latency_common.print_table(latency_common.paste_rows(texts, inkpress, shell))
    png = latency_common.noise_png(os.path.join(os.environ.get("TMPDIR", "/tmp"), "latency.png"))
    try:
        latency_common.print_snapshot_table(latency_common.snapshot_rows(set_clipboard, set_png, png))
    finally:
        os.unlink(png)


if __name__ == "__main__":
    main()
