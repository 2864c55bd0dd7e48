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
`wtype -M ctrl v -m ctrl` (a virtual-keyboard client) until it has sent the key.
"""
import datetime
import os
import statistics
import subprocess
import sys
import tempfile
import time

BIN = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
INKPRESS_FIXED_BEFORE_LOG = 0.020 + 0.020 + 0.012
RUNS = {"10 B": 15, "5 MB": 5}


def set_clipboard(text):
    subprocess.run(["wl-copy", "--type", "text/plain;charset=utf-8"], input=text.encode(), check=True)


def log_time(line, day):
    stamp = datetime.datetime.strptime(line[1:13], "%H:%M:%S.%f").time()
    return datetime.datetime.combine(day, stamp, tzinfo=datetime.timezone.utc).timestamp()


def measure_inkpress(texts):
    log_path = tempfile.mktemp(prefix="inkpress-log.")
    with open(log_path, "w") as log:
        process = subprocess.Popen([os.path.join(BIN, "inkpress")], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=log)
    results = {}
    for label, text in texts.items():
        samples = []
        for _ in range(RUNS[label]):
            set_clipboard("the user's earlier text")
            request = ('{"type":"execute","actions":[{"type":"paste_text","wait_before_ms":0,'
                       '"text":"%s"}]}\n' % text).encode()
            lines_before = open(log_path).read().count("paste_text: pressing V...")
            start = time.time()
            process.stdin.write(request)
            process.stdin.flush()
            while b'"type":"done"' not in process.stdout.readline():
                pass
            lines = [l for l in open(log_path) if "paste_text: pressing V..." in l]
            pressed = log_time(lines[lines_before],
                               datetime.datetime.now(datetime.timezone.utc).date())
            samples.append(pressed - start - INKPRESS_FIXED_BEFORE_LOG)
            time.sleep(1.2)  # let the deferred restore finish before the next sample
        results[label] = samples
    process.stdin.close()
    process.wait()
    os.unlink(log_path)
    return results


def measure_shell_paste(texts):
    results = {}
    for label, text in texts.items():
        path = tempfile.mktemp(prefix="paste.")
        with open(path, "w") as f:
            f.write(text)
        samples = []
        for _ in range(RUNS[label]):
            start = time.time()
            with open(path, "rb") as source:
                subprocess.run(["wl-copy", "--type", "text/plain;charset=utf-8"], stdin=source, check=True)
            subprocess.run(["wtype", "-M", "ctrl", "v", "-m", "ctrl"], check=True)
            samples.append(time.time() - start)
            time.sleep(0.2)
        os.unlink(path)
        results[label] = samples
    return results


def ms(samples):
    return statistics.median(samples) * 1000


def main():
    texts = {"10 B": "0123456789", "5 MB": "x" * (5 * 1024 * 1024)}
    inkpress = measure_inkpress(texts)
    shell = measure_shell_paste(texts)
    print("median milliseconds beyond the fixed pauses (shell: total)")
    print("%-28s %10s %10s %8s" % ("", "ours", "shell", "ratio"))
    for label in texts:
        ours, theirs = ms(inkpress[label]), ms(shell[label])
        print("%-28s %10.1f %10.1f %8.2f" % ("paste " + label + " to key-down", ours, theirs,
                                              ours / theirs))


if __name__ == "__main__":
    main()
