"""What the latency scripts (tests/e2e/programs/measure_latency.py for X11,
tests/e2e/wayland/measure_latency.py for Wayland) share: inkpress's paste timing, the shell
paste beside it, and the table. Each script imports it by path, relative to its own location:

    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
    import latency_common
"""
import datetime
import os
import statistics
import subprocess
import sys
import tempfile
import time

BIN = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
# The fixed pauses before the log line "paste_text: pressing V...": 20 ms after setting the
# clipboard, 20 ms before the modifier, 12 ms settle; the key-down follows 20 ms after it.
INKPRESS_FIXED_BEFORE_LOG = 0.020 + 0.020 + 0.012
TEXTS = {"10 B": "0123456789", "5 MB": "x" * (5 * 1024 * 1024)}
PRESSING_V = "paste_text: pressing V..."


def log_time(line, day):
    """The UTC time of an inkpress log line "[HH:MM:SS.mmm] [inkpress] ..." on `day`."""
    stamp = datetime.datetime.strptime(line[1:13], "%H:%M:%S.%f").time()
    moment = datetime.datetime.combine(day, stamp, tzinfo=datetime.timezone.utc)
    return moment.timestamp()


def measure_inkpress(texts, runs, set_clipboard, wait_before_ms=0, earlier=None):
    """Seconds from writing a paste_text request to the paste key-down, beyond the fixed pauses
    (the request's wait_before_ms among them): RUNS[label] samples per text. Before each sample
    set_clipboard(earlier) puts the user's earlier content on the clipboard (by default a
    text), so every paste also has to save it and restore it."""
    log_path = tempfile.mktemp(prefix="inkpress-log.")
    with open(log_path, "w") as log:
        process = subprocess.Popen([os.path.join(BIN, "inkpress")], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=log)
    results = {}
    for label, text in texts.items():
        samples = []
        for _ in range(runs[label]):
            set_clipboard("the user's earlier text" if earlier is None else earlier)
            request = ('{"type":"execute","actions":[{"type":"paste_text","wait_before_ms":%d,'
                       '"text":"%s"}]}\n' % (wait_before_ms, text)).encode()
            lines_before = open(log_path).read().count(PRESSING_V)
            start = time.time()
            process.stdin.write(request)
            process.stdin.flush()
            while b'"type":"done"' not in process.stdout.readline():
                pass
            lines = [l for l in open(log_path) if PRESSING_V in l]
            pressed = log_time(lines[lines_before],
                               datetime.datetime.now(datetime.timezone.utc).date())
            samples.append(pressed - start - INKPRESS_FIXED_BEFORE_LOG - wait_before_ms / 1000)
            time.sleep(1.2)  # let the deferred restore finish before the next sample
        results[label] = samples
    process.stdin.close()
    process.wait()
    os.unlink(log_path)
    return results


# The earlier clipboard of the snapshot rows: a PNG of about 20 MB (noise does not compress).
PNG_BYTES = 20 * 1000 * 1000
SNAPSHOT_RUNS = 7


def noise_png():
    """A PNG of random pixels in a file of its own (runs side by side must not share one); the
    caller removes it."""
    from PIL import Image  # python3-pil, installed with the image decoders' test packages
    descriptor, path = tempfile.mkstemp(prefix="latency-", suffix=".png")
    os.close(descriptor)
    width = 2500
    height = PNG_BYTES // (width * 4)
    Image.frombytes("RGBA", (width, height), os.urandom(width * height * 4)).save(
        path, compress_level=1)
    return path


def snapshot_rows(set_text, set_png, png_path):
    """A 10 B paste over a text clipboard and over the PNG, with no pause before it and with
    the default 50 ms one (the snapshot is read while it runs), as table rows."""
    ten = {"10 B": TEXTS["10 B"]}
    runs = {"10 B": SNAPSHOT_RUNS}
    size = os.path.getsize(png_path)
    rows = []
    for wait in (0, 50):
        text = measure_inkpress(ten, runs, set_text, wait)["10 B"]
        png = measure_inkpress(ten, runs, set_png, wait, png_path)["10 B"]
        rows.append(("10 B over text, wait %d ms" % wait, text))
        rows.append(("10 B over %.1f MB PNG, wait %d" % (size / 1e6, wait), png))
    return rows


def print_snapshot_table(rows):
    """rows: (label, samples) in pairs of text clipboard, PNG clipboard."""
    print("median milliseconds beyond the fixed pauses, request to paste key-down")
    print("%-32s %10s %10s" % ("", "median", "added"))
    for i in range(0, len(rows), 2):
        (text_label, text), (png_label, png) = rows[i], rows[i + 1]
        print("%-32s %10.1f %10s" % (text_label, ms(text), ""))
        print("%-32s %10.1f %10.1f" % (png_label, ms(png), ms(png) - ms(text)))


def measure_shell_paste(texts, runs, copy_command, paste_command):
    """Total seconds of the shell approach: copy_command reads the text from a file on its
    standard input, then paste_command sends the paste key."""
    results = {}
    for label, text in texts.items():
        path = tempfile.mktemp(prefix="paste.")
        with open(path, "w") as f:
            f.write(text)
        samples = []
        for _ in range(runs[label]):
            start = time.time()
            with open(path, "rb") as source:
                subprocess.run(copy_command, stdin=source, check=True)
            subprocess.run(paste_command, check=True)
            samples.append(time.time() - start)
            time.sleep(0.2)
        os.unlink(path)
        results[label] = samples
    return results


def ms(samples):
    return statistics.median(samples) * 1000


def print_table(rows):
    """rows: (label, our samples, the shell's samples or None where no shell tool works), each
    in seconds."""
    print("median milliseconds beyond the fixed pauses (shell: total)")
    print("%-28s %10s %10s %8s" % ("", "ours", "shell", "ratio"))
    for label, ours_samples, shell_samples in rows:
        ours = ms(ours_samples)
        if shell_samples is None:
            print("%-28s %10.1f %10s %8s" % (label, ours, "n/a", "n/a"))
            continue
        shell = ms(shell_samples)
        print("%-28s %10.1f %10.1f %8.2f" % (label, ours, shell, ours / shell))


def paste_rows(texts, inkpress, shell):
    """The table rows of the text pastes measured by measure_inkpress and measure_shell_paste
    (shell: None where no shell tool works)."""
    return [("paste " + label + " to key-down", inkpress[label], shell[label] if shell else None)
            for label in texts]
