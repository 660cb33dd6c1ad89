#!/usr/bin/python3
"""The DevTools driver against a fixture page of its own (tests/web/fixture/).

  tests/web/driver_test.py [-v]
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import devtools  # noqa: E402
import pictures  # noqa: E402

WIDTH, HEIGHT = 1280, 720


class Driver(unittest.TestCase):
    """The driver against a fixture page of its own: what it sends is what the
    page gets, and what the page reports is what the driver collects."""

    def test_input_console_and_pixels(self):
        fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")
        with devtools.StaticServer(fixture) as server, devtools.Browser(WIDTH, HEIGHT) as browser:
            page = browser.new_page()
            page.navigate(server.url("/index.html"))
            page.wait_for_line("webgl2 yes")
            # Two fingers down, one moved, one lifted while the other stays.
            page.touch("touchStart", [(1, 100, 200)])
            page.touch("touchStart", [(1, 100, 200), (2, 900, 600)])
            page.touch("touchMove", [(2, 950, 610)])
            page.touch("touchEnd", [(1, 100, 200)])
            page.touch("touchEnd", [])
            page.click(40, 50)
            page.press("KeyC")
            page.press("KeyE")
            page.press("KeyT")
            page.wait_for_line("keyup KeyT", exceptions_fail=False)
            self.assertEqual(page.lines()[1:], [
                "touchstart 1 100 200 down=1",
                "touchstart 2 900 600 down=2",
                "touchmove 2 950 610 down=2",
                "touchend 1 100 200 down=1",
                "touchend 2 950 610 down=0",
                "mousedown 40 50", "mouseup 40 50",
                "keydown KeyC", "keyup KeyC",
                "keydown KeyE", "keyup KeyE",
                "keydown KeyT", "keyup KeyT",
            ])
            errors = page.errors()
            self.assertEqual(len(errors), 2, errors)
            self.assertEqual(errors[0], "asked for an error")
            self.assertIn("asked to throw", errors[1])
            # The clear colour, 0.2 0.4 0.6, everywhere.
            shot = page.screenshot()
            self.assertEqual(pictures.png_size(shot), (WIDTH, HEIGHT))
            self.assertEqual(pictures.colours(page, shot), [[51, 102, 153]])


if __name__ == "__main__":
    unittest.main()
