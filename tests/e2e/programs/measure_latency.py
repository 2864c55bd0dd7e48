#!/usr/bin/python3
"""Latency of both programs beyond their fixed pauses, beside the common shell approach.

Run inside a session:
    E2E_TEXTWIN=build/bin/e2e_textwin tests/e2e/harness/with-session.sh \
        /usr/bin/python3 tests/e2e/programs/measure_latency.py build/bin

inkpress: from writing a paste_text request (wait_before_ms 0) to the paste key-down. The
key-down is placed 20 ms (the synthesizer's per-event delay) after the log line
"paste_text: pressing V..."; the fixed pauses before it (20 ms after setting the clipboard,
20 ms before the modifier, 12 ms settle, 20 ms before the key) are subtracted. No window has
the focus, so no application spends the machine's time on inserting the text meanwhile.
Shell: `xclip -selection clipboard -i` from a file, then `xdotool key --delay 0 ctrl+v`.

The same 10 B paste (wait_before_ms 0, then 50) over a text clipboard and over a PNG of about
20 MB copied with `xclip -t image/png`, which the paste saves first (the snapshot) and restores.

quillpick: wall time of `quillpick get-selection` through the copy route (the text window runs
without its accessibility bridge) minus the route's fixed pauses (0.05 s before clearing,
0.15 s after the keystroke, 0.05 s before restoring). Shell: save with `xclip -o`, `xdotool key
--delay 0 ctrl+c`, poll `xclip -o` until the copy arrived, put the saved text back with xclip.
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no cache files next to the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import latency_common  # noqa: E402
from latency_common import BIN  # noqa: E402

TEXTWIN = os.environ.get("E2E_TEXTWIN", os.path.join(BIN, "e2e_textwin"))
QUILLPICK_FIXED = 0.05 + 0.15 + 0.05
RUNS = {"10 B": 15, "5 MB": 9}
COPY = ["xclip", "-selection", "clipboard", "-i"]


def set_clipboard(text):
    subprocess.run(COPY, input=text.encode(), check=True)


def set_png(path):
    subprocess.run(COPY + ["-t", "image/png", path], check=True)
    deadline = time.time() + 10
    while b"image/png" not in subprocess.run(
            ["xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"],
            capture_output=True).stdout:
        if time.time() > deadline:
            raise SystemExit("xclip did not take the clipboard")
        time.sleep(0.02)


def clipboard():
    result = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True)
    return result.stdout.decode(errors="replace")


def start_text_window():
    env = dict(os.environ, NO_AT_BRIDGE="1")
    window = subprocess.Popen([TEXTWIN, "--text", "hello wide world", "--select", "6:10"],
                              stdout=subprocess.PIPE, env=env)
    deadline = time.time() + 15
    while time.time() < deadline:
        if window.stdout.readline().strip() == b"ready":
            time.sleep(0.3)  # the window manager hands it the focus
            return window
    raise SystemExit("the text window did not start")


def measure_quillpick(runs=10):
    samples = []
    for _ in range(runs):
        set_clipboard("earlier")
        start = time.time()
        answer = subprocess.run([os.path.join(BIN, "quillpick"), "get-selection"],
                                capture_output=True).stdout.decode()
        samples.append(time.time() - start - QUILLPICK_FIXED)
        if '"method":"cgevent"' not in answer:
            raise SystemExit("quillpick did not take the copy route: " + answer)
        time.sleep(0.2)
    return samples


def measure_shell_copy(runs=10):
    samples = []
    for _ in range(runs):
        set_clipboard("earlier")
        start = time.time()
        saved = clipboard()
        subprocess.run(["xdotool", "key", "--delay", "0", "ctrl+c"], check=True)
        deadline = start + 5
        while clipboard() == saved and time.time() < deadline:
            pass
        copied = clipboard()
        set_clipboard(saved)
        samples.append(time.time() - start)
        if copied != "wide":
            raise SystemExit("the shell copy read %r" % copied)
        time.sleep(0.2)
    return samples


def main():
    texts = latency_common.TEXTS
    inkpress = latency_common.measure_inkpress(texts, RUNS, set_clipboard)
    shell_paste = latency_common.measure_shell_paste(
        texts, RUNS, COPY, ["xdotool", "key", "--delay", "0", "ctrl+v"])
    window = start_text_window()
    try:
        quillpick = measure_quillpick()
        shell_copy = measure_shell_copy()
    finally:
        window.kill()
    latency_common.print_table(latency_common.paste_rows(texts, inkpress, shell_paste) +
                               [("copy-route selection read", quillpick, shell_copy)])
    png = latency_common.noise_png()
    try:
        latency_common.print_snapshot_table(latency_common.snapshot_rows(set_clipboard, set_png, png))
    finally:
        os.unlink(png)


if __name__ == "__main__":
    main()
