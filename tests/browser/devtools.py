"""A headless Chromium driven over the DevTools protocol, with the standard library only.

The browser is started with --remote-debugging-pipe: it reads commands from its file
descriptor 3 and writes answers and events to 4, each a JSON text ended by a zero byte.
That is all a test needs to load a page, click with the real mouse (modifiers included),
emulate a colour scheme or print media, run a script and take a screenshot; no port is
opened and nothing is installed besides Chromium.
"""

import base64
import json
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time
import zlib


class DevToolsError(Exception):
    pass


class Browser:
    def __init__(self, chromium, flags, timeout):
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="quillmark-chromium-")
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()

        def as_descriptors_3_and_4():
            # Moved out of the way first: either end may itself be 3 or 4.
            os.dup2(commands_read, 100)
            os.dup2(answers_write, 101)
            os.dup2(100, 3)
            os.dup2(101, 4)
            os.close(100)
            os.close(101)

        args = [chromium] + flags + ["--user-data-dir=" + self.profile, "--remote-debugging-pipe"]
        # The sandbox cannot start as root; everyone else keeps it.
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        env = dict(os.environ)
        env.setdefault("HOME", self.profile)
        self.process = subprocess.Popen(args + ["about:blank"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        preexec_fn=as_descriptors_3_and_4, close_fds=False, env=env)
        os.close(commands_read)
        os.close(answers_write)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.page("Page.enable")
        self.page("Runtime.enable")

    def close(self):
        try:
            self.call("Browser.close")
        except (DevToolsError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for fd in (self.commands, self.answers):
            try:
                os.close(fd)
            except OSError:
                pass
        self.process.stderr.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise DevToolsError("no answer from chromium within %d s" % self.timeout)
            ready, _, _ = select.select([self.answers], [], [], left)
            if ready:
                chunk = os.read(self.answers, 1 << 16)
                if not chunk:
                    raise DevToolsError("chromium ended: %s" % self.process.stderr.read()[-2000:].decode(
                        errors="replace"))
                self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + self.timeout
        while True:
            answer = self._message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise DevToolsError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def page(self, method, **params):
        return self.call(method, session=self.session, **params)

    def wait_for(self, event):
        """Waits for an event of the page (one that came already counts) and forgets it."""
        deadline = time.monotonic() + self.timeout
        while True:
            for i, e in enumerate(self.events):
                if e["method"] == event:
                    del self.events[i]
                    return e.get("params", {})
            message = self._message(deadline)
            if "method" in message:
                self.events.append(message)

    def load(self, url):
        """Loads url afresh, also when only its fragment differs from the page shown."""
        for step in ("about:blank", url):
            self.page("Page.navigate", url=step)
            # A load event may be that of the page before: the address tells.
            deadline = time.monotonic() + self.timeout
            while self.evaluate("document.readyState + ' ' + location.href") != "complete " + step:
                if time.monotonic() > deadline:
                    raise DevToolsError("%s did not load within %d s" % (step, self.timeout))
                time.sleep(0.02)
        self.events = []

    # What Runtime.evaluate answers when a navigation (a followed link, say) replaces the
    # page while it runs: the question is asked again of the new page.
    NAVIGATED = ("Inspected target navigated or closed", "Execution context was destroyed")

    def evaluate(self, expression):
        deadline = time.monotonic() + self.timeout
        while True:
            try:
                result = self.page("Runtime.evaluate", expression=expression, returnByValue=True,
                                   awaitPromise=True)
                break
            except DevToolsError as e:
                if not any(n in str(e) for n in self.NAVIGATED) or time.monotonic() > deadline:
                    raise
                time.sleep(0.02)
        if "exceptionDetails" in result:
            raise DevToolsError("script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def click(self, x, y, shift=False):
        modifiers = 8 if shift else 0
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.page("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=0 if kind == "mouseMoved" else 1, modifiers=modifiers)

    def window(self, width, height):
        self.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)

    def media(self, scheme=None, print_media=False):
        self.page("Emulation.setEmulatedMedia", media="print" if print_media else "",
                  features=[{"name": "prefers-color-scheme", "value": scheme or ""}])

    def screenshot(self):
        """The page as shown, PNG bytes."""
        return base64.b64decode(self.page("Page.captureScreenshot", format="png")["data"])


def png_pixels(data):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG without interlace."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("PNG of a kind this reader does not know")
    size = 3 if colour == 2 else 4
    raw, stride, rows, previous = zlib.decompress(idat), width * size, [], bytearray(width * size)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - size] if i >= size else 0
            up, corner = previous[i], previous[i - size] if i >= size else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * size:x * size + 3]) for x in range(width)])
        previous = line
    return width, height, rows
