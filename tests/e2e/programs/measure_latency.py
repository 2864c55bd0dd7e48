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

quillpick: wall time of `quillpick get-selection` through the copy route (the text window runs
without its accessibility bridge) minus the route's fixed pauses (0.05 s before clearing,
0.15 s after the keystroke, 0.05 s before restoring). Shell: save with `xclip -o`, `xdotool key
--delay 0 ctrl+c`, poll `xclip -o` until the copy arrived, put the saved text back with xclip.
"""
import datetime
import os
import statistics
import subprocess
import sys
import tempfile
import time

BIN = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
TEXTWIN = os.environ.get("E2E_TEXTWIN", os.path.join(BIN, "e2e_textwin"))
INKPRESS_FIXED_BEFORE_LOG = 0.020 + 0.020 + 0.012  # then 20 ms more until the key-down
QUILLPICK_FIXED = 0.05 + 0.15 + 0.05
RUNS = {"10 B": 15, "5 MB": 9}


def set_clipboard(text):
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(), check=True)


def clipboard():
    result = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True)
    return result.stdout.decode(errors="replace")


def log_time(line, day):
    """The UTC time of an inkpress log line "[HH:MM:SS.mmm] [inkpress] ..." on `day`."""
    stamp = datetime.datetime.strptime(line[1:13], "%H:%M:%S.%f").time()
    moment = datetime.datetime.combine(day, stamp, tzinfo=datetime.timezone.utc)
    return moment.timestamp()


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
            pressed = log_time(lines[lines_before], datetime.datetime.now(datetime.timezone.utc).date())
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
                subprocess.run(["xclip", "-selection", "clipboard", "-i"], stdin=source, check=True)
            subprocess.run(["xdotool", "key", "--delay", "0", "ctrl+v"], check=True)
            samples.append(time.time() - start)
            time.sleep(0.2)
        os.unlink(path)
        results[label] = samples
    return results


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


def ms(samples):
    return statistics.median(samples) * 1000


def main():
    texts = {"10 B": "0123456789", "5 MB": "x" * (5 * 1024 * 1024)}
    inkpress = measure_inkpress(texts)
    shell_paste = measure_shell_paste(texts)
    window = start_text_window()
    try:
        quillpick = measure_quillpick()
        shell_copy = measure_shell_copy()
    finally:
        window.kill()
    print("median milliseconds beyond the fixed pauses (shell: total)")
    print("%-28s %10s %10s %8s" % ("", "ours", "shell", "ratio"))
    for label in texts:
        ours, shell = ms(inkpress[label]), ms(shell_paste[label])
        print("%-28s %10.1f %10.1f %8.2f" % ("paste " + label + " to key-down", ours, shell,
                                              ours / shell))
    ours, shell = ms(quillpick), ms(shell_copy)
    print("%-28s %10.1f %10.1f %8.2f" % ("copy-route selection read", ours, shell, ours / shell))


if __name__ == "__main__":
    main()
