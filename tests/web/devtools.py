"""A small driver for headless chromium over its DevTools protocol.

It serves a folder of static files on 127.0.0.1, starts Debian's chromium
headless with SwiftShader's WebGL, and talks to one page over the browser's
websocket: input through the browser's own input events (touches with several
fingers, the mouse, keys), the console and uncaught exceptions collected as
they come, screenshots, and script evaluation. Everything stays on this
machine: the browser is started with its network features off and only the
local server is ever visited.
"""

import base64
import http.server
import itertools
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.parse

import websocket

CHROMIUM = os.environ.get("REVDUEL_CHROMIUM", "chromium")

# WebGL 2 without a GPU, and a browser that asks nothing of the network.
BROWSER_FLAGS = [
    "--headless=new",
    "--use-gl=angle",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--remote-debugging-port=0",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-extensions",
    "--disable-default-apps",
    "--metrics-recording-only",
    "--mute-audio",
    # A page in the background keeps its timers and its sound clock.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
    # Sound may start without a gesture; the tests still make one.
    "--autoplay-policy=no-user-gesture-required",
]


class DevToolsError(RuntimeError):
    pass


class StaticServer:
    """Serves ROOT at / on 127.0.0.1, and each folder of MOUNTS at its URL
    prefix ({"/scripts/": folder} serves folder/x at /scripts/x)."""

    def __init__(self, root, mounts=None):
        self.root = os.path.abspath(root)
        self.mounts = {k: os.path.abspath(v) for k, v in (mounts or {}).items()}
        self.served = []
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {
                **http.server.SimpleHTTPRequestHandler.extensions_map,
                ".wasm": "application/wasm",
                ".js": "text/javascript",
                ".json": "application/json",
                ".webmanifest": "application/manifest+json",
                ".rds": "text/plain",
                ".data": "application/octet-stream",
            }

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=server.root, **kwargs)

            def translate_path(self, path):
                clean = urllib.parse.urlsplit(path).path
                for prefix, folder in server.mounts.items():
                    if clean.startswith(prefix):
                        name = os.path.basename(clean)
                        return os.path.join(folder, name) if name else folder
                return super().translate_path(path)

            def end_headers(self):
                # Every request is fresh: a test never sees a cached build.
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, *args):
                pass

            def send_head(self):
                server.served.append(urllib.parse.urlsplit(self.path).path)
                return super().send_head()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def url(self, path="/"):
        return f"http://127.0.0.1:{self.port}{path}"

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """One headless chromium, its own profile in a temporary folder."""

    def __init__(self, width=1280, height=720, timeout=30):
        self.width, self.height = width, height
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="revduel-chromium-")
        self.process = None
        self.ws = None
        self.ids = itertools.count(1)
        self.pending = []  # events read while waiting for a reply
        self.stderr = []

    def __enter__(self):
        if shutil.which(CHROMIUM) is None:
            raise DevToolsError(f"{CHROMIUM} not found (scripts/deps.sh web installs it)")
        # Its sandbox refuses to start as root (a container's CI user).
        sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
        self.process = subprocess.Popen(
            [CHROMIUM, *BROWSER_FLAGS, *sandbox, f"--user-data-dir={self.profile}",
             f"--window-size={self.width},{self.height}", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        threading.Thread(target=self._read_stderr, daemon=True).start()
        address = self._devtools_address()
        self.ws = websocket.create_connection(address, timeout=self.timeout, suppress_origin=True)
        return self

    def __exit__(self, *exc):
        try:
            if self.ws is not None:
                try:
                    self.send("Browser.close")
                except Exception:
                    pass
                self.ws.close()
        finally:
            if self.process is not None:
                try:
                    self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
                self.process.stderr.close()
            shutil.rmtree(self.profile, ignore_errors=True)

    def _read_stderr(self):
        for line in self.process.stderr:
            self.stderr.append(line.decode(errors="replace").rstrip())

    def _devtools_address(self):
        # The browser writes its port and path to the profile once it listens;
        # the same address is on its standard error as "DevTools listening on".
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise DevToolsError("chromium exited at start:\n" + "\n".join(self.stderr[-20:]))
            try:
                with open(port_file) as f:
                    lines = f.read().split()
                if len(lines) >= 2:
                    return f"ws://127.0.0.1:{lines[0]}{lines[1]}"
            except FileNotFoundError:
                pass
            for line in self.stderr:
                if line.startswith("DevTools listening on "):
                    return line.split(" ", 3)[3]
            time.sleep(0.05)
        raise DevToolsError("chromium did not open its DevTools port")

    def send(self, method, params=None, session=None, timeout=None):
        """Sends one command and returns its result; events met meanwhile are kept."""
        message_id = next(self.ids)
        message = {"id": message_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            reply = self._receive(deadline)
            if reply is None:
                raise DevToolsError(f"{method}: no reply")
            if reply.get("id") == message_id:
                if "error" in reply:
                    raise DevToolsError(f"{method}: {reply['error'].get('message')}")
                return reply.get("result", {})
            self.pending.append(reply)

    def _receive(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        self.ws.settimeout(left)
        try:
            return json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            return None

    def events(self, wait=0.0):
        """The events that arrived, waiting up to WAIT seconds for the first."""
        deadline = time.monotonic() + wait
        out, self.pending = self.pending, []
        while True:
            self.ws.settimeout(max(0.001, deadline - time.monotonic()) if not out else 0.001)
            try:
                out.append(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                if out or time.monotonic() >= deadline:
                    return out

    def new_page(self, **kwargs):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, target, session, **kwargs)


class Page:
    """A page of the browser: its console, its exceptions, its input and its pixels."""

    def __init__(self, browser, target, session, width=None, height=None, touch=True):
        self.browser = browser
        self.target = target
        self.session = session
        self.console = []  # (level, text, time)
        self.exceptions = []  # text
        self.loaded = False
        self.width = width or browser.width
        self.height = height or browser.height
        for domain in ("Runtime", "Page", "Log"):
            self.send(f"{domain}.enable")
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": self.width, "height": self.height, "deviceScaleFactor": 1,
                   "mobile": False, "screenOrientation": {"type": "landscapePrimary", "angle": 0}})
        if touch:
            self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 10})

    def send(self, method, params=None, timeout=None):
        result = self.browser.send(method, params, session=self.session, timeout=timeout)
        self._take(self.browser.pending)
        self.browser.pending = []
        return result

    def _take(self, events):
        for event in events:
            if event.get("sessionId") != self.session:
                continue
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.consoleAPICalled":
                text = " ".join(_remote_text(a) for a in params.get("args", []))
                self.console.append((params.get("type"), text, time.monotonic()))
            elif method == "Runtime.exceptionThrown":
                details = params.get("exceptionDetails", {})
                text = details.get("exception", {}).get("description") or details.get("text", "")
                self.exceptions.append(text)
            elif method == "Log.entryAdded":
                entry = params.get("entry", {})
                # The browser asks for a site icon by itself; the page never did.
                if entry.get("url", "").endswith("/favicon.ico"):
                    continue
                if entry.get("level") == "error":
                    self.console.append(("browser-error", entry.get("text", ""), time.monotonic()))
            elif method == "Page.loadEventFired":
                self.loaded = True

    def pump(self, wait=0.0):
        """Collects what arrived, waiting up to WAIT seconds for something."""
        self._take(self.browser.events(wait))

    def navigate(self, url):
        self.loaded = False
        result = self.send("Page.navigate", {"url": url})
        if result.get("errorText"):
            raise DevToolsError(f"navigate {url}: {result['errorText']}")

    def lines(self):
        """What the page printed to its console, in order (log and info level)."""
        return [text for level, text, _ in self.console if level in ("log", "info")]

    def errors(self):
        """Console errors, the browser's own error entries and uncaught exceptions."""
        out = [text for level, text, _ in self.console if level in ("error", "assert", "browser-error")]
        return out + self.exceptions

    def wait_for_line(self, wanted, timeout=30, exceptions_fail=True):
        """Waits until the console has printed a line WANTED matches (text or
        a callable); an uncaught exception in the page fails the wait at once
        unless EXCEPTIONS_FAIL is false."""
        test = wanted if callable(wanted) else (lambda line: line == wanted)
        deadline = time.monotonic() + timeout
        while True:
            for line in self.lines():
                if test(line):
                    return line
            if self.exceptions and exceptions_fail:
                raise DevToolsError("the page threw: " + self.exceptions[0])
            if time.monotonic() >= deadline:
                tail = "\n".join(self.lines()[-10:] + self.errors()[-5:])
                raise DevToolsError(f"timed out waiting for {wanted!r}; last lines:\n{tail}")
            self.pump(0.05)

    def evaluate(self, expression, await_promise=True, timeout=None):
        result = self.send("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True,
                            "awaitPromise": await_promise}, timeout=timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise DevToolsError(f"evaluate {expression!r}: {text}")
        return result.get("result", {}).get("value")

    def wait_until(self, expression, timeout=30, interval=0.05):
        """Waits until EXPRESSION is truthy in the page and returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if self.exceptions:
                raise DevToolsError("the page threw: " + self.exceptions[0])
            if time.monotonic() >= deadline:
                raise DevToolsError(f"timed out waiting for {expression}")
            self.pump(interval)

    # Input through the browser's own input pipeline, in CSS pixels of the page.

    def touch(self, kind, points):
        """KIND is touchStart, touchMove, touchEnd or touchCancel; POINTS is
        [(id, x, y)]. chromium compares each with the fingers already down:
        touchStart puts the new ones down, touchMove moves the ones listed,
        touchEnd lifts the ones listed (all of them when none are)."""
        self.send("Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1}
                            for i, x, y in points]})

    def tap(self, x, y, finger=0):
        self.touch("touchStart", [(finger, x, y)])
        self.touch("touchEnd", [(finger, x, y)])

    def mouse(self, kind, x, y, button="left"):
        """KIND is mousePressed, mouseReleased or mouseMoved."""
        params = {"type": kind, "x": x, "y": y, "button": button if kind != "mouseMoved" else "none",
                  "clickCount": 1 if kind != "mouseMoved" else 0}
        if kind == "mousePressed":
            params["buttons"] = 1
        self.send("Input.dispatchMouseEvent", params)

    def click(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y)
        self.mouse("mouseReleased", x, y)

    def key(self, kind, code, key=None, key_code=0):
        """KIND is keyDown or keyUp; CODE the DOM code ("ArrowUp", "KeyC", "Escape")."""
        name = key or _KEY_NAMES.get(code, code)
        params = {"type": kind, "code": code, "key": name, "windowsVirtualKeyCode": key_code or _KEY_CODES.get(code, 0)}
        if kind == "keyDown" and len(name) == 1:
            params["text"] = name
        self.send("Input.dispatchKeyEvent", params)

    def press(self, code):
        self.key("keyDown", code)
        self.key("keyUp", code)

    def screenshot(self, path=None):
        """The page's pixels as PNG bytes (written to PATH when given)."""
        data = base64.b64decode(self.send("Page.captureScreenshot", {"format": "png"})["data"])
        if path:
            with open(path, "wb") as f:
                f.write(data)
        return data

    def close(self):
        """Closes the tab; closing a closed one does nothing."""
        if self.target is None:
            return
        target, self.target = self.target, None
        self.browser.send("Target.closeTarget", {"targetId": target})


_KEY_NAMES = {"ArrowUp": "ArrowUp", "ArrowDown": "ArrowDown", "ArrowLeft": "ArrowLeft",
              "ArrowRight": "ArrowRight", "Escape": "Escape", "Space": " ", "Enter": "Enter"}
_KEY_CODES = {"ArrowLeft": 37, "ArrowUp": 38, "ArrowRight": 39, "ArrowDown": 40,
              "Escape": 27, "Space": 32, "Enter": 13, "ShiftLeft": 16}
for _letter in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
    _KEY_NAMES["Key" + _letter] = _letter.lower()
    _KEY_CODES["Key" + _letter] = ord(_letter)


def _remote_text(arg):
    if "value" in arg:
        value = arg["value"]
        return value if isinstance(value, str) else json.dumps(value)
    return arg.get("description", arg.get("type", ""))
