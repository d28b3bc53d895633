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

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_service import PageService, program_env, start_display, stop

PORT = 47890
ORIGIN = "http://127.0.0.1:%d" % PORT

PAGE = b"""<!doctype html><html><head><meta charset="utf-8"><title>bench</title></head>
<body><h1>Benchmark page</h1><p>A small local page.</p>
<script>addEventListener('load', () => fetch('/loaded', {method: 'POST', body: '1'}));</script>
</body></html>"""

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


def launch(command, display, home):
    start = time.monotonic()
    proc = subprocess.Popen(command, env=program_env(display, home), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    return proc, start


def measure(name, command, display, service):
    home = tempfile.mkdtemp(prefix="quillora-bench-")
    try:
        proc, start = launch(command, display, home)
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
    xvfb = start_display(display)
    service = PageService(PORT, lambda path: (PAGE, []))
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
        service.close()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
