"""End-to-end harness: the real program, in the real web engine, under Xvfb.

Each test starts a virtual display, a local test service on 127.0.0.1 and the program
(built with the service's address as its compiled-in start address). Pages served by the
service run their cases and post the results back; the test asserts what the page saw and
what the process did (exit status, stderr, windows, files).

Run with Debian's /usr/bin/python3 (python3-xlib).
"""

import http.server
import json
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages")

# The test build's compiled-in start address points here (tests/e2e/CMakeLists.txt).
SERVICE_HOST = "127.0.0.1"
SERVICE_PORT = int(os.environ.get("QUILLORA_E2E_PORT", "47810"))
# A second origin for "remote" pages: same host, another port.
REMOTE_PORT = SERVICE_PORT + 1
START_PATH = "/?utm_medium=desktop&utm_source=e2etest&utm_term=20261215a"

BINARY = os.environ.get("QUILLORA_E2E_BINARY", "")


def wait_for(predicate, timeout=20.0, interval=0.05, what="condition"):
    """Polls `predicate` until it returns a true value; fails the test after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def xdotool(display, *args):
    """Runs xdotool against `display` (a Display), e.g. xdotool(display, "key", "F5")."""
    subprocess.run(["xdotool", *args], check=True, env=dict(os.environ, DISPLAY=display.name),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Display:
    """An Xvfb server on a free display number."""

    def __init__(self, width=1920, height=1440):
        self.proc = None
        for number in range(90, 140):
            if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
                continue
            self.proc = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.name = ":%d" % number
            try:
                wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number), timeout=10, what="Xvfb")
                return
            except AssertionError:
                self.proc.kill()
                self.proc.wait()
        raise RuntimeError("no free X display")

    def environment(self):
        return {"DISPLAY": self.name}

    def close(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


class Service:
    """The local test service. Serves pages from tests/e2e/pages and records what it sees.

    GET <start path>         -> the page named by `root_page`
    GET /pages/<file>        -> that file
    POST /report             -> a JSON result posted by a page (see `reports`)
    Any request is logged in `requests` as (method, path-with-query, headers).
    """

    def __init__(self, port=SERVICE_PORT, root_page="blank.html"):
        self.port = port
        self.root_page = root_page
        self.requests = []
        self.reports = queue.Queue()
        self.extra_headers = {}  # page file -> list of (name, value)
        self.routes = {}  # path -> callable(handler) for tests' own endpoints
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _record(self):
                service.requests.append((self.command, self.path, dict(self.headers)))

            def _send(self, status, body, content_type="text/html; charset=utf-8", headers=()):
                data = body if isinstance(body, bytes) else body.encode("utf-8")
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                self._record()
                path = urllib.parse.urlsplit(self.path).path
                if path in service.routes:
                    return service.routes[path](self)
                if path == "/":
                    return self._serve_page(service.root_page)
                if path.startswith("/pages/"):
                    return self._serve_page(path[len("/pages/"):])
                if path == "/favicon.ico":
                    return self._send(404, "")
                return self._send(404, "not found", "text/plain")

            def _serve_page(self, name):
                file = os.path.join(PAGES, os.path.basename(name))
                if not os.path.isfile(file):
                    return self._send(404, "no page " + name, "text/plain")
                with open(file, "rb") as f:
                    body = f.read()
                kind = "text/html; charset=utf-8"
                if name.endswith(".js"):
                    kind = "text/javascript"
                self._send(200, body, kind, service.extra_headers.get(os.path.basename(name), ()))

            def do_POST(self):
                self._record()
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                path = urllib.parse.urlsplit(self.path).path
                if path in service.routes:
                    return service.routes[path](self, body)
                if path == "/report":
                    service.reports.put(json.loads(body.decode("utf-8")))
                    return self._send(204, b"", "text/plain", [("Access-Control-Allow-Origin", "*")])
                return self._send(404, "not found", "text/plain")

            def do_OPTIONS(self):
                self._send(204, b"", "text/plain", [("Access-Control-Allow-Origin", "*"),
                                                    ("Access-Control-Allow-Headers", "*"),
                                                    ("Access-Control-Allow-Methods", "POST, GET")])

        self.server = http.server.ThreadingHTTPServer((SERVICE_HOST, port), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def origin(self):
        return "http://%s:%d" % (SERVICE_HOST, self.port)

    def next_report(self, timeout=30.0):
        try:
            return self.reports.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("the page sent no report within %.0f s" % timeout)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Program:
    """One run of the program under test."""

    def __init__(self, display, home, binary=BINARY, env=None):
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update({
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            "NO_AT_BRIDGE": "1",
            "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1",
            "LIBGL_ALWAYS_SOFTWARE": "1",
        })
        # What reaches the display: DISPLAY for Xvfb, WAYLAND_DISPLAY and more for a compositor.
        self.env.update(display.environment())
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        # A value of None drops the variable.
        for name, value in (env or {}).items():
            if value is None:
                self.env.pop(name, None)
            else:
                self.env[name] = value
        self.stderr_path = os.path.join(home, "stderr-%d.txt" % time.monotonic_ns())
        self._stderr = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([binary], env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=self._stderr, start_new_session=True)

    def wait(self, timeout=30.0):
        try:
            return self.proc.wait(timeout=timeout)
        finally:
            self._stderr.flush()

    def stderr(self):
        self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        self._stderr.close()


class X:
    """Reads and drives windows of a display through python-xlib."""

    def __init__(self, display):
        from Xlib import display as xdisplay
        self.d = xdisplay.Display(display.name)
        self.root = self.d.screen().root

    def close(self):
        self.d.close()

    def _windows(self, window=None):
        window = window or self.root
        try:
            children = window.query_tree().children
        except Exception:
            return
        for child in children:
            yield child
            yield from self._windows(child)

    def find_window(self, title="Quillora", pid=None):
        from Xlib import X as XC
        net_pid = self.d.intern_atom("_NET_WM_PID")
        for window in self._windows():
            try:
                name = window.get_wm_name()
                if name != title:
                    net = window.get_full_property(self.d.intern_atom("_NET_WM_NAME"), 0)
                    name = net.value.decode("utf-8") if net else name
                if name != title:
                    continue
                attrs = window.get_attributes()
                if attrs.map_state != XC.IsViewable:
                    continue
                if pid is not None:
                    prop = window.get_full_property(net_pid, 0)
                    if not prop or prop.value[0] != pid:
                        continue
                return window
            except Exception:
                continue
        return None

    def wait_window(self, title="Quillora", pid=None, timeout=30.0):
        return wait_for(lambda: self.find_window(title, pid), timeout=timeout, what="window " + title)

    def geometry(self, window):
        g = window.get_geometry()
        pos = window.translate_coords(self.root, 0, 0)
        return {"x": -pos.x, "y": -pos.y, "width": g.width, "height": g.height}

    def close_window(self, window):
        """Asks the window to close, as a window manager's close button does."""
        from Xlib import X as XC
        from Xlib.protocol import event
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        ev = event.ClientMessage(window=window, client_type=protocols,
                                 data=(32, [delete, XC.CurrentTime, 0, 0, 0]))
        window.send_event(ev, event_mask=XC.NoEventMask)
        self.d.flush()


class E2ETestCase(unittest.TestCase):
    """Base class: a display, a service and a temporary home for each test."""

    root_page = "blank.html"

    def setUp(self):
        if not BINARY or not os.path.exists(BINARY):
            self.skipTest("QUILLORA_E2E_BINARY is not set to a built program")
        self.home = tempfile.mkdtemp(prefix="quillora-e2e-")
        self.display = self.make_display()
        self.addCleanup(self.display.close)
        self.service = Service(root_page=self.root_page)
        self.addCleanup(self.service.close)
        self.programs = []
        self.addCleanup(self._stop_programs)
        self.addCleanup(shutil.rmtree, self.home, True)

    def make_display(self):
        """The display the programs of this test use: Xvfb, unless a test case says otherwise."""
        if shutil.which("Xvfb") is None:
            self.skipTest("Xvfb is not installed")
        return Display()

    def _stop_programs(self):
        for program in self.programs:
            program.kill()

    def launch(self, binary=None, env=None):
        program = Program(self.display, self.home, binary or BINARY, env)
        self.programs.append(program)
        return program

    def x(self):
        x = X(self.display)
        self.addCleanup(x.close)
        return x

    def assertExitsWith(self, program, status, timeout=30.0):
        try:
            code = program.wait(timeout)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end; stderr:\n" + program.stderr())
        self.assertEqual(code, status, "stderr:\n" + program.stderr())
