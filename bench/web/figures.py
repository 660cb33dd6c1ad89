#!/usr/bin/python3
"""The web page's budgets, measured in headless chromium (SwiftShader, no GPU):

  bench/web/figures.py [--runs N] [--race-seconds S] [--cpu-seconds S]

- download: every file a first visit fetches, gzip -9 compressed, and the
  whole build folder (page, script, WebAssembly and data);
- load: from the start of the navigation to the end of the first animation
  frame that drew, median of RUNS fresh tabs, the files served from 127.0.0.1;
- race frame: the page's main-thread CPU time per animation frame in a race
  at 1280 x 720 with the accelerator held, and the GPU process's (where
  SwiftShader draws) beside it;
- sound: the device's underruns through a race of RACE seconds (default 60).

Prints the figures with the machine's core count. It reads build/web/ (or
REVDUEL_WEB_DIR) and needs the native program for the controls' positions.
"""

import argparse
import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))

import devtools  # noqa: E402
import native  # noqa: E402
from game import Game, PAGE_DIR, WIDTH, HEIGHT  # noqa: E402

BUDGET_BYTES = 3 * 1024 * 1024
BUDGET_LOAD_MS = 2000
BUDGET_FRAME_MS = 8.0


def gzipped(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), compresslevel=9))


def download(served):
    fetched = sorted({p for p in served if os.path.isfile(os.path.join(PAGE_DIR, p.lstrip("/")))})
    first_visit = sum(gzipped(os.path.join(PAGE_DIR, p.lstrip("/"))) for p in fetched)
    everything, raw = 0, 0
    for folder, _, files in os.walk(PAGE_DIR):
        for name in files:
            path = os.path.join(folder, name)
            everything += gzipped(path)
            raw += os.path.getsize(path)
    return fetched, first_visit, everything, raw


def load_times(server, runs):
    """Each a first visit: a fresh browser, so no service worker, no cache
    and no compiled WebAssembly kept from before. Returns the milliseconds
    measured from outside the page and the page's own (revduel.firstFrameMs)."""
    outside, own = [], []
    for _ in range(runs):
        with devtools.Browser(WIDTH, HEIGHT) as browser:
            game = Game(browser, server)
            outside.append(game.wait_drawn())
            own.append(game.page.wait_until("window.revduel && revduel.firstFrameMs"))
    return outside, own


def race(browser, server, cpu_seconds, race_seconds):
    """Into a race by touch, the accelerator held by a finger; returns the
    per-frame CPU figures and the underruns over the race."""
    boot = native.rects(native.run("load boot\nframes 2\nprintall Button\n")[0])
    garage = native.rects(native.run("load m\nframes 2\nprintall Button\n")[0])
    grid = native.rects(native.run("load race\nframes 2\nprintall CustomButton\nprintall Button\n")[0])
    game = Game(browser, server)
    game.wait_drawn()
    game.tap(*native.centre(boot["Canvas/PlayButton"]))
    game.wait_scene("m")
    game.tap(*native.centre(garage["Canvas/RaceButton"]))
    game.wait_scene("race")
    game.tap(*native.centre(grid["Canvas/ControlsHelp/Panel"]))
    game.wait_until_prints("print race", lambda out: "state=racing" in out, timeout=30)
    game.touch("touchStart", [(1, *native.centre(grid["Canvas/DrivingControls/GasButton"]))])
    sound_before = game.audio()
    started = time.monotonic()

    def gpu_seconds():
        info = browser.send("SystemInfo.getProcessInfo")["processInfo"]
        return sum(p["cpuTime"] for p in info if p["type"] == "GPU")

    game.page.pump(1.0)
    frames0, cpu0, gpu0, wall0 = game.probe()["frames"], game.main_thread_seconds(), gpu_seconds(), time.monotonic()
    # The page's own smoothed wall time of a frame's work, sampled through the window.
    own = []
    while time.monotonic() - wall0 < cpu_seconds:
        game.page.pump(0.25)
        own.append(game.published()["frameMs"])
    frames1, cpu1, gpu1, wall1 = game.probe()["frames"], game.main_thread_seconds(), gpu_seconds(), time.monotonic()
    frames = frames1 - frames0
    figures = {
        "frames": frames,
        "fps": frames / (wall1 - wall0),
        "main_ms": 1000 * (cpu1 - cpu0) / frames,
        "gpu_ms": 1000 * (gpu1 - gpu0) / frames,
        "own_ms": statistics.median(own),
    }
    game.page.pump(max(0.0, race_seconds - (time.monotonic() - started)))
    sound_after = game.audio()
    figures["race_s"] = time.monotonic() - started
    figures["underruns"] = sound_after["underruns"] - sound_before["underruns"]
    figures["mixer_underruns"] = sound_after["mixerUnderruns"] - sound_before["mixerUnderruns"]
    figures["lead"] = sound_after.get("lead")
    figures["errors"] = game.errors()
    game.close()
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--race-seconds", type=float, default=60)
    parser.add_argument("--cpu-seconds", type=float, default=10)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(PAGE_DIR, "index.html")):
        sys.exit(f"figures: no page in {PAGE_DIR} (./play --web --build-only)")
    with devtools.StaticServer(PAGE_DIR) as server, devtools.Browser(WIDTH, HEIGHT) as browser:
        outside, own = load_times(server, args.runs)
        fetched, first_visit, everything, raw = download(server.served)
        figures = race(browser, server, args.cpu_seconds, args.race_seconds)
    print(f"cores: {os.cpu_count()}  load average: {os.getloadavg()[0]:.1f}  page: {WIDTH}x{HEIGHT}")
    print(f"download, first visit: {first_visit / 1024:.0f} KiB gzipped ({len(fetched)} files: "
          f"{' '.join(p.lstrip('/') for p in fetched)}); the whole folder {everything / 1024:.0f} KiB gzipped, "
          f"{raw / 1024:.0f} KiB as is  (budget {BUDGET_BYTES / 1024:.0f} KiB)")
    print(f"load to the first drawn frame, first visits: median {statistics.median(outside):.0f} ms, "
          f"min {min(outside):.0f}, max {max(outside):.0f} over {len(outside)} fresh browsers "
          f"(the page's own clock: median {statistics.median(own):.0f} ms)  (budget {BUDGET_LOAD_MS} ms)")
    print(f"race frame at {WIDTH}x{HEIGHT}: main thread {figures['main_ms']:.2f} ms CPU per frame "
          f"(the page's own wall time of a frame's work: {figures['own_ms']:.2f} ms); "
          f"GPU process, where SwiftShader draws, {figures['gpu_ms']:.2f} ms CPU; "
          f"{figures['fps']:.1f} frames/s over {figures['frames']} frames  (budget {BUDGET_FRAME_MS} ms)")
    print(f"sound: {figures['underruns']} times the queue ran dry and {figures['mixer_underruns']} mixer underruns "
          f"in a {figures['race_s']:.0f} s race, the lead then {figures['lead']} s  (budget 0)")
    if figures["errors"]:
        print("console errors: " + " | ".join(figures["errors"][:5]))


if __name__ == "__main__":
    main()
