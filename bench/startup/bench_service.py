"""What the engine benchmarks share: a virtual display, a local page service, process ends."""

import http.server
import os
import signal
import statistics
import subprocess
import threading
import time


class PageService:
    """A local HTTP service on 127.0.0.1.

    GET answers with `page(path)`, a (body, headers) pair, or 404 when it gives None; every
    POST is kept as (arrival time, path, body) until wait() takes it. `on_post(path, body)`,
    when given, runs before a POST is answered, so the page can wait for what it measures.
    """

    def __init__(self, port, page, on_post=None):
        self.events = []
        self.cond = threading.Condition()
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def send(self, status, body, headers=()):
                self.send_response(status)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                if not any(name.lower() == "cache-control" for name, _ in headers):
                    self.send_header("Cache-Control", "no-store")
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                answer = page(self.path) if self.path != "/favicon.ico" else None
                if answer is None:
                    return self.send(404, b"")
                self.send(200, answer[0], answer[1])

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                if on_post is not None:
                    on_post(self.path, body)
                self.send(204, b"")
                with service.cond:
                    service.events.append((time.monotonic(), self.path, body))
                    service.cond.notify_all()

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def wait(self, path, timeout=60):
        """The first POST to `path`, or None after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for event in self.events:
                    if event[1] == path:
                        self.events.remove(event)
                        return event
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def close(self):
        self.server.shutdown()


def bench_port():
    """The local service's port: QUILLORA_BENCH_PORT, which must be the port the bench build's
    start address names (cmake -DQUILLORA_BENCH_PORT=...; scripts/bench passes both)."""
    return int(os.environ.get("QUILLORA_BENCH_PORT", "47890"))


def start_display():
    """An Xvfb server on a display number it picks itself (free, so runs on one machine do not
    collide). Returns the process and the display's name."""
    read_end, write_end = os.pipe()
    display = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as reader:
        while not number.endswith(b"\n"):
            chunk = reader.read(1)
            if not chunk:
                break
            number += chunk
    return display, ":" + number.decode().strip()


def spread(values, form="%.3f"):
    """A figure's median with its spread over the rounds: "median (min-max)"."""
    values = list(values)
    if len(values) == 1:
        return form % values[0]
    return "%s (%s-%s)" % (form % statistics.median(values), form % min(values), form % max(values))


def program_env(display, home):
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", XDG_CONFIG_HOME=home + "/config",
               NO_AT_BRIDGE="1", LIBGL_ALWAYS_SOFTWARE="1")
    env.pop("WAYLAND_DISPLAY", None)
    return env


def stop(proc):
    """Ends the process and everything it started (the web engine's processes)."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()
