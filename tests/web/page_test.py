#!/usr/bin/python3
"""The web page in headless chromium, against the native program.

  tests/web/page_test.py [-v] [TestName...]

Serves the page's build folder (build/web/, or REVDUEL_WEB_DIR) on
127.0.0.1, drives Debian's chromium over its DevTools protocol with the
browser's own touch, mouse and key events, and compares what the page prints
and draws with the headless native program (build/release/app/revduel, or
REVDUEL_NATIVE). Everything stays on this machine.
"""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import devtools  # noqa: E402
import native  # noqa: E402
import pictures  # noqa: E402
from game import Game, PAGE_DIR, WIDTH, HEIGHT  # noqa: E402

SCRIPTS = os.path.join(native.ROOT, "tests", "playthrough", "scripts")
# Where the page fetches a test's scripts from, beside itself.
SCRIPT_URLS = "/test-scripts/"


class WebPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(os.path.join(PAGE_DIR, "index.html")):
            raise unittest.SkipTest(f"no page built in {PAGE_DIR} (./play --web --build-only)")
        cls.scripts = tempfile.TemporaryDirectory(prefix="revduel-scripts-")
        cls.server = devtools.StaticServer(PAGE_DIR, mounts={SCRIPT_URLS: cls.scripts.name}).__enter__()
        cls.browser = devtools.Browser(WIDTH, HEIGHT).__enter__()
        # A tab of its own decodes and compares pictures.
        cls.scratch = cls.browser.new_page()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.server.__exit__(None, None, None)
        cls.scripts.cleanup()

    def open(self, script=None, before=""):
        """The page in a fresh tab, replaying SCRIPT (runner lines) or live;
        BEFORE runs ahead of the page's own scripts."""
        query = {}
        if script is not None:
            name = f"s{time.monotonic_ns()}.rds"
            with open(os.path.join(self.scripts.name, name), "w") as f:
                f.write(script)
            query = {"script": SCRIPT_URLS + name, "seed": "1"}
        game = Game(self.browser, self.server, query=query, before=before)
        self.addCleanup(game.close)
        return game

    def assertNoErrors(self, game):
        self.assertEqual(game.errors(), [], "the page's console had errors")

    def test_touch_play_through(self):
        """Fingers on the page: PLAY, the next car, RACE, then the accelerator
        held with one finger while another steers; the car moved."""
        # Where the controls are, as the game lays them out (the layout test
        # shows that the page lays them out the same).
        boot = native.rects(native.run("load boot\nframes 2\nprintall Button\n")[0])
        garage = native.rects(native.run("load m\nframes 2\nprintall Button\n")[0])
        race = native.rects(native.run("load race\nframes 2\nprintall CustomButton\nprintall Button\n")[0])
        boot_native = native.run("load boot\nframes 2\n", size=(WIDTH, HEIGHT), screenshot=True)[1]

        game = self.open()
        game.wait_drawn()
        game.wait_scene("boot")
        # Until a gesture lets the browser play sound the page says so; a
        # tap where there is no control starts it.
        hint = "!document.getElementById('sound-hint').hidden"
        self.assertTrue(game.page.evaluate(hint), "no word that a tap turns the sound on")
        game.tap(100, 100)
        game.page.wait_until("revduel.audio.started")
        self.assertFalse(game.page.evaluate(hint))
        game.page.pump(0.2)
        self.assertPictureClose(game.page.screenshot(), boot_native)

        game.tap(*native.centre(boot["Canvas/PlayButton"]))
        game.wait_scene("m")
        game.tap(*native.centre(garage["Canvas/NextCarButton"]))
        game.wait_until_prints("print store", lambda out: out.startswith("player=2\n"))
        game.tap(*native.centre(garage["Canvas/RaceButton"]))
        game.wait_scene("race")
        # The controls help goes on a tap; then the lights, and go.
        game.tap(*native.centre(race["Canvas/ControlsHelp/Panel"]))
        game.wait_until_prints("print race", lambda out: "state=racing" in out, timeout=30)

        gas = native.centre(race["Canvas/DrivingControls/GasButton"])
        left = native.centre(race["Canvas/DrivingControls/LeftButton"])
        inputs = "printall PlayerInput"
        # SwiftShader draws a race at a few frames a second here, and a touch
        # reaches the game at the page's next frame: wait for each to land.
        game.touch("touchStart", [(1, *gas)])
        game.wait_until_prints(inputs, lambda out: "throttle=1" in out)
        game.touch("touchStart", [(1, *gas), (2, *left)])
        held = game.wait_until_prints(inputs, lambda out: "steer=-1 " in out)
        game.page.pump(1.5)
        moving = game.command("print PlayerCars/Car02\nprint race")
        game.touch("touchEnd", [(2, *left)])
        one_finger = game.wait_until_prints(inputs, lambda out: "steer=-1 " not in out)
        game.touch("touchEnd", [])

        self.assertIn("PlayerCars/Car02 ", held, "not the car picked in the garage")
        self.assertIn("throttle=1", held)
        self.assertGreater(_field(moving, "speed"), 2, f"the car did not pull away: {moving}")
        # The finger left on the accelerator still holds it, the steering is let go.
        self.assertIn("throttle=1", one_finger)
        self.assertNoErrors(game)

    def test_tilt_steers_with_its_switch_on(self):
        """A phone in landscape (its top to the left) tilted through the
        browser's own orientation sensor: the race's tilt switch appears, the
        tilt steers nothing until a tap turns the switch on, and stops when
        another tap turns it off."""
        race = native.rects(native.run("load race\nframes 2\ntilt sensor\nframes 2\nprintall Toggle\n"
                                       "printall Button\n")[0])
        switch = native.centre(race["Canvas/DrivingControls/Tilt/Panel/TiltToggle"])
        game = self.open()
        game.page.send("Emulation.setDeviceMetricsOverride",
                       {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False,
                        "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
        game.wait_drawn()
        shown = "print Canvas/DrivingControls/Tilt"
        game.command("load race")
        game.wait_scene("race")
        # Without a sensor reporting, no switch.
        self.assertIn("showing=0", game.command(shown))
        # The top of the phone raised 9 degrees: a quarter of full lock to the right.
        game.page.send("DeviceOrientation.setDeviceOrientationOverride", {"alpha": 0, "beta": 9, "gamma": 0})
        game.wait_until_prints(shown, lambda out: "showing=1" in out)
        inputs = "printall PlayerInput"
        game.page.pump(0.5)
        self.assertIn("steer=0 ", game.command(inputs), "the tilt steered with its switch off")
        # The controls help goes on a tap; the switch then takes the next one.
        game.tap(*native.centre(race["Canvas/ControlsHelp/Panel"]))
        game.wait_until_prints("print Canvas/ControlsHelp/Panel", lambda out: "inHierarchy=0" in out)
        game.tap(*switch)
        on = game.wait_until_prints(inputs, lambda out: "steer=0.25 " in out)
        self.assertIn("steering=1", game.command(shown))
        # Tilted the other way, the other way.
        game.page.send("DeviceOrientation.setDeviceOrientationOverride", {"alpha": 0, "beta": -27, "gamma": 0})
        game.wait_until_prints(inputs, lambda out: "steer=-1 " in out)
        game.tap(*switch)
        game.wait_until_prints(shown, lambda out: "steering=0" in out)
        game.page.pump(0.5)
        self.assertIn("steer=0 ", game.command(inputs), "the tilt steered after its switch went off")
        self.assertIn("PlayerCars/Car01 ", on)
        self.assertNoErrors(game)

    def test_tilt_asks_for_the_sensor_inside_the_tap_that_turns_it_on(self):
        """A browser that wants the player's leave for the sensor (here a
        stand-in that refuses outside a tap, as Safari does): the switch shows
        before any orientation arrives, the tap on it asks, and the answer
        keeps the switch or takes it away."""
        race = native.rects(native.run("load race\nframes 2\ntilt sensor\nframes 2\nprintall Toggle\n"
                                       "printall Button\n")[0])
        switch = native.centre(race["Canvas/DrivingControls/Tilt/Panel/TiltToggle"])
        shown = "print Canvas/DrivingControls/Tilt"
        for answer in ("granted", "denied"):
            with self.subTest(answer=answer):
                game = self.open(before=ASKING_BROWSER.replace("ANSWER", answer))
                game.wait_drawn()
                game.command("load race")
                game.wait_scene("race")
                game.wait_until_prints(shown, lambda out: "showing=1" in out)
                self.assertEqual(game.page.evaluate("__asked"), [False], "not asked once, outside a tap")
                game.tap(*native.centre(race["Canvas/ControlsHelp/Panel"]))
                game.wait_until_prints("print Canvas/ControlsHelp/Panel", lambda out: "inHierarchy=0" in out)
                self.assertEqual(game.page.evaluate("__asked"), [False], "a tap elsewhere asked")
                game.tap(*switch)
                game.page.wait_until("__asked.length === 2")
                self.assertEqual(game.page.evaluate("__asked"), [False, True], "not asked inside the tap")
                if answer == "granted":
                    game.wait_until_prints(shown, lambda out: "steering=1 showing=1" in out)
                    game.page.send("DeviceOrientation.setDeviceOrientationOverride",
                                   {"alpha": 0, "beta": 0, "gamma": 15})
                    # The screen's angle is 0 here: upright, gamma across it.
                    game.wait_until_prints("printall PlayerInput", lambda out: "steer=0.5 " in out)
                else:
                    game.wait_until_prints(shown, lambda out: "showing=0" in out)
                self.assertNoErrors(game)

    def test_screenshots_and_layout_match_native(self):
        """Scripted moments drawn by the page and by the native program's
        offscreen screenshot: every widget's rectangle the same, and the
        pictures close, as a whole and in every region."""
        for name, script in MOMENTS.items():
            with self.subTest(moment=name):
                script += LAYOUT
                lines, expected = native.run(script, size=(WIDTH, HEIGHT), screenshot=True)
                game = self.open(script)
                status, printed = game.wait_script()
                self.assertEqual(status, 0)
                game.wait_drawn()
                game.page.pump(0.2)
                shot = game.page.screenshot()
                self.assertGreater(len(native.rects(lines)), 5)
                self.assertEqual(native.rects(printed), native.rects(lines))
                self.assertPictureClose(shot, expected)
                self.assertNoErrors(game)

    def test_render_scale_follows_device_pixels_and_outlives_a_lost_context(self):
        """The 3D view's scale: by default from the canvas's device pixels (a
        1280 x 720 page at a pixel ratio of 2 is 2560 x 1440 of them, drawn at
        half), or as ?render-scale= asks; the same picture after the browser
        takes the GL context away and gives it back."""
        name = f"s{time.monotonic_ns()}.rds"
        with open(os.path.join(self.scripts.name, name), "w") as f:
            f.write("load m\nframes 3\n")
        for asked, scale in ((None, 0.5), ("0.75", 0.75)):
            with self.subTest(asked=asked):
                query = {"script": SCRIPT_URLS + name, "seed": "1"}
                if asked:
                    query["render-scale"] = asked
                game = Game(self.browser, self.server, query=query)
                self.addCleanup(game.close)
                game.page.send("Emulation.setDeviceMetricsOverride",
                               {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 2, "mobile": False,
                                "screenOrientation": {"type": "landscapePrimary", "angle": 0}})
                status, _ = game.wait_script()
                self.assertEqual(status, 0)
                game.wait_drawn()
                game.page.wait_until(f"revduel.renderScale === {scale}")
                game.page.pump(0.2)
                before = game.page.screenshot()
                self.assertEqual(pictures.png_size(before), (2 * WIDTH, 2 * HEIGHT))
                game.page.evaluate("(window.__lose = document.getElementById('canvas')"
                                   ".getContext('webgl2').getExtension('WEBGL_lose_context')).loseContext(), true")
                game.page.wait_until("revduel.contextLost")
                frames = game.page.evaluate("revduel.frames")
                game.page.evaluate("__lose.restoreContext(), true")
                game.page.wait_until(f"!revduel.contextLost && revduel.frames > {frames + 2}")
                game.page.pump(0.2)
                self.assertEqual(game.page.evaluate("revduel.renderScale"), scale)
                diff = pictures.compare(self.scratch, game.page.screenshot(), before)
                self.assertLess(diff["mad"], PICTURE_BOUND, "the picture after the context came back")
                self.assertNoErrors(game)

    def assertPictureClose(self, shot, expected):
        diff = pictures.compare(self.scratch, shot, expected, columns=8, rows=8)
        self.assertEqual(diff["sizes"], [[WIDTH, HEIGHT], [WIDTH, HEIGHT]])
        where = "; by region, rows top to bottom: " + " ".join(f"{c:.2f}" for c in diff["cells"])
        self.assertLess(diff["mad"], PICTURE_BOUND, "the page's picture parts from the native one" + where)
        self.assertLess(max(diff["cells"]), REGION_BOUND, "a region of the page's picture parts from the native one" + where)

    def test_scripts_print_what_headless_prints(self):
        """Every runner script of the play-through tests, replayed in the page
        (?script=), prints what the headless native program prints, line for line."""
        for name in sorted(f for f in os.listdir(SCRIPTS) if f.endswith(".rds")):
            with self.subTest(script=name):
                with open(os.path.join(SCRIPTS, name)) as f:
                    script = f.read()
                expected = native.run(script)[0]
                game = self.open(script)
                status, printed = game.wait_script()
                self.assertEqual((status, printed), (0, expected))
                self.assertNoErrors(game)

    def test_sound_keeps_its_clock(self):
        """Ten seconds of a race with the accelerator held: the mixer made as
        many samples as Web Audio's clock played, and never ran dry."""
        game = self.open()
        game.wait_drawn()
        game.tap(960, 200)  # the gesture a browser wants before it plays sound
        game.page.wait_until("revduel.audio && revduel.audio.started")
        game.command("load race\nhold Up")
        game.wait_scene("race")
        # The scene's load is one long frame, and on a slow machine the page
        # lengthens its lead over the first seconds: ten seconds from then on.
        game.page.pump(SETTLE)
        start = game.audio()
        game.page.pump(10)
        end = game.audio()
        self.assertEqual(end["contextState"], "running")
        self.assertEqual(end["contextRate"], end["rate"], "the mixer runs at another rate than Web Audio")
        played = (end["contextClock"] - start["contextClock"]) * end["rate"]
        made = end["framesQueued"] - start["framesQueued"]
        self.assertGreater(played, 9.5 * end["rate"], f"the audio clock did not run: {start} {end}")
        # What is made runs ahead of the clock by at most the lead the page
        # keeps queued and a mixer block.
        ahead = max(start.get("lead", LEAD), end.get("lead", LEAD)) * end["rate"] + 256
        self.assertLess(abs(made - played), ahead, f"{start} {end}")
        # The queue never ran dry. (The mixer's own count, of blocks made
        # with the last frame's settings because the next frame was late,
        # rises here whenever the shared machine is loaded: SwiftShader's
        # frames come late, the sound carries on; bench/web/figures.py
        # reports it.)
        self.assertEqual(end["underruns"], start["underruns"], f"{start} {end}")
        self.assertGreater(end["peak"], 0.01, "the race made no sound")
        self.assertNoErrors(game)


# A browser that asks the player's leave for the orientation sensor, and
# refuses to ask outside a tap; inside one the player answers ANSWER. Each
# question notes whether it came inside a tap.
ASKING_BROWSER = r"""
window.__asked = [];
DeviceOrientationEvent.requestPermission = () => {
    const inTap = navigator.userActivation.isActive;
    window.__asked.push(inTap);
    if (!inTap) return Promise.reject(new DOMException('a tap is needed', 'NotAllowedError'));
    return Promise.resolve('ANSWER');
};
"""

# The sound the page keeps queued ahead of Web Audio's clock, in seconds,
# where it does not say.
LEAD = 0.085
# How long the sound test lets the race run before it counts.
SETTLE = 2.0

# Scripted moments whose pictures are compared: the race on its grid (the
# help panel up, the opponent rolling onto its slot), the garage with its
# showroom, and the sound lab with its trace of the last seconds.
MOMENTS = {
    "race grid": "load race\nseconds 1.2\n",
    "garage": "load m\nframes 2\nclick Canvas/NextCarButton\nseconds 0.5\n",
    "sound lab": "load soundlab\nframes 2\nclick Canvas/GasPedalButton\nseconds 1\n",
}
# Every widget's rectangle, printed by both.
LAYOUT = "printall Button\nprintall CustomButton\nprintall Slider\nprintall Toggle\nprintall Dropdown\n"

# How far the page's picture may part from the native one, in levels of
# 0..255 (the mean absolute difference over red, green and blue), over the
# picture and in each region of an 8 x 8 grid. Measured here: the same
# renderer on SwiftShader and on llvmpipe parts only along 3D edges, by 0.01
# (the 2D screens) to 0.09 (a race) over the picture and at most 0.8 in a
# region. The pause button left out costs 0.56 over the picture and 22 in
# its region, the GAS pedal 2.1 and 66, the HUD's "Lap -" 3.1 in its region;
# a wrong colour space shifts every region.
PICTURE_BOUND = 0.5
REGION_BOUND = 2.0


def _field(text, name):
    for word in text.replace("(", " ").replace(")", " ").split():
        if word.startswith(name + "="):
            return float(word[len(name) + 1:])
    raise AssertionError(f"no {name}= in {text!r}")


if __name__ == "__main__":
    unittest.main()
