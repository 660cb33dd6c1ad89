"""The native program run headless beside the page: what it prints for a
script, and its offscreen screenshot of a script's last frame."""

import os
import subprocess
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PROGRAM = os.environ.get("REVDUEL_NATIVE", os.path.join(ROOT, "build", "release", "app", "revduel"))

# Where a position in a script is given: the landscape canvas's reference pixels.
REFERENCE_WIDTH, REFERENCE_HEIGHT = 1920, 1080


def run(script, size=None, screenshot=False, seed=1, timeout=300):
    """Runs SCRIPT (text) headless; returns (printed lines, PNG bytes or None)."""
    args = [PROGRAM, "--headless", "--seed", str(seed), "--script", "-"]
    if size:
        args += ["--size", f"{size[0]}x{size[1]}"]
    with tempfile.TemporaryDirectory(prefix="revduel-native-") as folder:
        shot = os.path.join(folder, "last.png")
        if screenshot:
            args += ["--screenshot", shot]
        done = subprocess.run(args, input=script.encode(), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout)
        if done.returncode != 0:
            raise RuntimeError(f"native run failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
        png = None
        if screenshot:
            with open(shot, "rb") as f:
                png = f.read()
        return done.stdout.decode().splitlines(), png


def rects(lines):
    """{path: (x, y, w, h)} of every line of `print`/`printall` that gives a rect=."""
    out = {}
    for line in lines:
        words = line.split()
        for word in words:
            if word.startswith("rect="):
                out[words[0]] = tuple(float(v) for v in word[5:].split(","))
    return out


def centre(rect):
    x, y, w, h = rect
    return x + w / 2, y + h / 2
