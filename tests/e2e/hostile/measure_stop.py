#!/usr/bin/python3
"""How soon inkpress exits after SIGTERM, and whether the user's earlier clipboard text is back.

Run inside a session:
    tests/e2e/harness/with-session.sh /usr/bin/python3 tests/e2e/hostile/measure_stop.py build/bin

Each sample copies a text with xclip, starts inkpress, sends one request, waits 100 ms after its
first answer and sends SIGTERM; the time runs from the signal to the end of the process
(waitpid), which includes the restore at exit and the hand-over to the clipboard keeper. Then
xclip reads the clipboard back. Two requests: [paste, wait 5000, paste] (the signal lands in
the wait) and a single paste (the signal lands inside its restore window).
"""
import os
import signal
import statistics
import subprocess
import sys
import time

BIN = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
RUNS = 15
EARLIER = "the user's earlier text"
REQUESTS = {
    "[paste, wait 5000, paste]":
        '{"type":"execute","actions":[{"type":"paste_text","text":"one","wait_before_ms":0},'
        '{"type":"wait","ms":5000},{"type":"paste_text","text":"two","wait_before_ms":0}]}',
    "[paste], inside the restore window":
        '{"type":"execute","actions":[{"type":"paste_text","text":"one","wait_before_ms":0}]}',
}


def clipboard():
    return subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                          text=True).stdout


def sample(request):
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=EARLIER.encode(), check=True)
    while clipboard() != EARLIER:
        time.sleep(0.01)
    process = subprocess.Popen([os.path.join(BIN, "inkpress")], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    process.stdin.write((request + "\n").encode())
    process.stdin.flush()
    process.stdout.readline()
    time.sleep(0.1)
    sent = time.monotonic()
    process.send_signal(signal.SIGTERM)
    process.wait()
    took = time.monotonic() - sent
    return took, clipboard() == EARLIER


def main():
    print("| Request | signal to exit, median | max | earlier text back |")
    print("|---|---|---|---|")
    for label, request in REQUESTS.items():
        samples = [sample(request) for _ in range(RUNS)]
        times = [took * 1000 for took, _ in samples]
        back = sum(1 for _, restored in samples if restored)
        print(f"| {label} | {statistics.median(times):.1f} ms | {max(times):.1f} ms "
              f"| {back} of {RUNS} |")


main()
