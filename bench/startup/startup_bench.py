"""Start-up time and memory, measured in the real engine under Xvfb.

Candidates, alternating round by round on the same small page:
  quillora  the program (built with this benchmark's local address as its start address)
  floor     a bare GTK window with one WebKitGTK web view (bench/startup/floor.c)
  chromium  chromium --app=URL with a fresh profile, when /usr/bin/chromium exists

Time: from just before the process starts to the page's "load" report reaching the local
service. Memory: after load, PSS (and RSS) summed over the process and all its descendants
(the web engine's processes).

Prints figures and ratios; never fails on time.
Usage: python3 startup_bench.py <quillora> <floor> [rounds]
"""

import http.server
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PORT = 47890
ORIGIN = "http://127.0.0.1:%d" % PORT

PAGE = b"""<!doctype html><html><head><meta charset="utf-8"><title>bench</title></head>
<body><h1>Benchmark page</h1><p>A small local page.</p>
<script>addEventListener('load', () => fetch('/loaded', {method: 'POST', body: '1'}));</script>
</body></html>"""

class Service:
    def __init__(self):
        self.events = []
        self.cond = threading.Condition()
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def send(self, body, headers=()):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                if self.path == "/favicon.ico":
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send(PAGE)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                with service.cond:
                    service.events.append((time.monotonic(), self.path, body))
                    service.cond.notify_all()
                self.send(b"")

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def wait(self, path, timeout=60):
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


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def memory_mib(pid):
    pss = rss = 0
    for p in descendants(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
        except OSError:
            pass
    return pss / 1024.0, rss / 1024.0


def launch(command, display, home, service, path="/"):
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", XDG_CONFIG_HOME=home + "/config",
               NO_AT_BRIDGE="1", LIBGL_ALWAYS_SOFTWARE="1")
    env.pop("WAYLAND_DISPLAY", None)
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    return proc, start


def stop(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def measure(name, command, display, service):
    home = tempfile.mkdtemp(prefix="quillora-bench-")
    try:
        proc, start = launch(command, display, home, service)
        event = service.wait("/loaded")
        if event is None:
            stop(proc)
            return None
        seconds = event[0] - start
        time.sleep(2.0)
        pss, rss = memory_mib(proc.pid)
        stop(proc)
        return seconds, pss, rss
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    quillora, floor = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    display = ":83"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    service = Service()
    candidates = [("quillora", [quillora]), ("floor", [floor, ORIGIN + "/"])]
    chromium = shutil.which("chromium")
    if chromium:
        profile = tempfile.mkdtemp(prefix="quillora-bench-chromium-")
        candidates.append(("chromium", [chromium, "--app=" + ORIGIN + "/", "--user-data-dir=" + profile,
                                        "--no-first-run", "--disable-background-networking",
                                        "--disable-component-update", "--disable-sync",
                                        "--no-sandbox", "--disable-gpu"]))
    else:
        print("chromium not found: comparing with the floor only (scripts/bench installs it)")
    results = {name: [] for name, _ in candidates}
    try:
        for _ in range(rounds):
            for name, command in candidates:
                if name == "chromium":
                    shutil.rmtree(profile, ignore_errors=True)
                figures = measure(name, command, display, service)
                if figures:
                    results[name].append(figures)
        print("\nstart-up to page load, and memory after load (medians of %d rounds)" % rounds)
        medians = {}
        for name, runs in results.items():
            if not runs:
                print("  %-9s no runs completed" % name)
                continue
            medians[name] = tuple(statistics.median(r[i] for r in runs) for i in range(3))
            s, pss, rss = medians[name]
            print("  %-9s %6.3f s   PSS %7.1f MiB   RSS %7.1f MiB" % (name, s, pss, rss))
        if "quillora" in medians:
            for other in ("floor", "chromium"):
                if other in medians:
                    q, o = medians["quillora"], medians[other]
                    print("  quillora / %-8s time %.2f   PSS %.2f" % (other, q[0] / o[0], q[1] / o[1]))

    finally:
        service.server.shutdown()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
