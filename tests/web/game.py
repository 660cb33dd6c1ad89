"""The game's page as the tests see it: opened in a browser tab at the page's
size, positions given in the reference pixels of the runner's scripts, and
what the page offers its tests (web/README.md), each reached from here only.
"""

import json
import os
import time
import urllib.parse

import native

PAGE_DIR = os.environ.get("REVDUEL_WEB_DIR", os.path.join(native.ROOT, "build", "web"))
WIDTH, HEIGHT = 1280, 720


class Game:
    def __init__(self, browser, server, query=None, width=WIDTH, height=HEIGHT, before=""):
        """Opens index.html in a new tab, with QUERY ({"script": URL, "seed": "1"}) if any,
        running the script BEFORE ahead of the page's own."""
        self.page = browser.new_page(width=width, height=height)
        url = server.url("/index.html")
        if query:
            url += "?" + urllib.parse.urlencode(query)
        self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE + before})
        self.page.send("Performance.enable")
        self.opened = time.monotonic()
        self.page.navigate(url)
        self.canvas = None

    def close(self):
        self.page.close()

    def errors(self):
        """The page's console errors and exceptions, less chromium's notes
        on touches it made uncancelable: once the page is full screen (the
        first touch asks for it) chromium logs each touch whose default the
        page declines. The canvas's touch-action keeps scrolling off anyway."""
        return [e for e in self.page.errors() if not e.startswith("Ignored attempt to cancel a touch")]

    # What the page offers a test.

    def wait_drawn(self, timeout=30):
        """Waits for the page's first drawn frame; returns the milliseconds
        from the start of the navigation to the end of that frame."""
        return self.page.wait_until("__probe.firstFrame", timeout=timeout)

    def probe(self):
        """{frames, drawnFrames, draws, firstFrame}: what the page's animation
        frames did so far, counted from outside the page."""
        return self.page.evaluate("({...__probe})")

    def main_thread_seconds(self):
        """The CPU time of the page's main thread so far."""
        metrics = self.page.send("Performance.getMetrics")["metrics"]
        return next(m["value"] for m in metrics if m["name"] == "ThreadTime")

    def command(self, lines):
        """Runs runner lines against the live game at once (between two
        frames; the UI events they queue go in at the next) and returns what
        they printed."""
        return self.page.evaluate(f"revduel.run({_js(lines)})")

    def published(self):
        """What the page publishes after each frame: {frames, scene, screen,
        paused, audio: {started, framesQueued, clock, rate, underruns, ...}}."""
        return self.page.evaluate("({...revduel})")

    def audio(self):
        """The page's sound counters, with Web Audio's own sample rate and
        clock read from the context beside them."""
        return self.page.evaluate(
            "({...revduel.audio, contextRate: Module.revduelAudio && Module.revduelAudio.ctx.sampleRate,"
            " contextClock: Module.revduelAudio && Module.revduelAudio.ctx.currentTime,"
            " contextState: Module.revduelAudio && Module.revduelAudio.ctx.state})")

    def wait_script(self, timeout=120):
        """Waits for ?script= to finish; returns its status and the lines it
        printed to standard output, in order."""
        status = self.page.wait_until("window.revduel && revduel.script && revduel.script.done && revduel.script.status + 1",
                                      timeout=timeout) - 1
        printed = []
        for line in self.page.lines():
            if line.startswith("revduel: script finished"):
                break
            printed.append(line)
        return status, printed

    # Built on those.

    def wait_until_prints(self, line, test, timeout=10):
        """Runs LINE at every frame or so until what it prints passes TEST."""
        deadline = time.monotonic() + timeout
        while True:
            out = self.command(line)
            if test(out):
                return out
            if time.monotonic() > deadline:
                raise AssertionError(f"{line!r} never printed what was waited for; last: {out!r}")
            self.page.pump(0.05)

    def wait_scene(self, name, timeout=10):
        """Waits until a frame of the scene named NAME has been drawn."""
        return self.page.wait_until(f"window.revduel && revduel.scene === {_js(name)}", timeout=timeout)

    def css(self, x, y):
        """Reference pixels to the page's CSS pixels, through the canvas's box."""
        if self.canvas is None:
            self.canvas = self.page.evaluate(
                "(() => { const r = document.querySelector('canvas').getBoundingClientRect();"
                " return [r.left, r.top, r.width, r.height]; })()")
        left, top, _, height = self.canvas
        # The game's screen is the canvas, 1080 of its units high.
        scale = height / native.REFERENCE_HEIGHT
        return left + x * scale, top + y * scale

    def touch(self, kind, points):
        """As Page.touch, the points [(finger, x, y)] in reference pixels."""
        self.page.touch(kind, [(i, *self.css(x, y)) for i, x, y in points])

    def tap(self, x, y, finger=0):
        self.touch("touchStart", [(finger, x, y)])
        self.page.pump(0.05)
        self.touch("touchEnd", [(finger, x, y)])


# Installed before the page's own scripts: counts the animation frames and
# the ones that drew (a WebGL draw or clear in the frame's callback), and
# notes when the first drawn frame ended, in the page's clock (milliseconds
# from the start of the navigation).
PROBE = r"""
(() => {
  const probe = window.__probe = {frames: 0, drawnFrames: 0, draws: 0, firstFrame: null};
  let drew = false;
  for (const C of [window.WebGL2RenderingContext, window.WebGLRenderingContext]) {
    if (!C) continue;
    for (const name of ['drawArrays', 'drawElements', 'drawArraysInstanced',
                        'drawElementsInstanced', 'drawRangeElements', 'clear']) {
      const f = C.prototype[name];
      if (!f) continue;
      C.prototype[name] = function () { drew = true; ++probe.draws; return f.apply(this, arguments); };
    }
  }
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = callback => raf(t => {
    drew = false;
    try { callback(t); } finally {
      ++probe.frames;
      if (drew) {
        ++probe.drawnFrames;
        if (probe.firstFrame === null) probe.firstFrame = performance.now();
      }
    }
  });
})();
"""


def _js(text):
    return json.dumps(text)
