"""Start-up time, memory and navigation, measured in the real engine under Xvfb.

Candidates, alternating round by round on the same pages:
  quillora  the program (built with this benchmark's local address as its start address)
  floor     a bare GTK window with one WebKitGTK web view (bench/startup/floor.c)
  chromium  chromium --app=URL with a fresh profile, when /usr/bin/chromium exists
            (QUILLORA_BENCH_CHROMIUM=0 leaves it out)
More floors with the engine's memory settings varied (see floor.c) can be added with
QUILLORA_BENCH_FLOOR_VARIANTS, for example "viewer:QUILLORA_FLOOR_CACHE_MODEL=viewer;
nobf:QUILLORA_FLOOR_PAGE_CACHE=0" (name:VARIABLE=value[,VARIABLE=value], separated by ";").

Time: from just before the process starts to the page's "load" report reaching the local
service. Steps: the program and the floor mark their start-up steps when QUILLORA_START_STEPS is
set (src/common/start_steps.h); each step is shown as seconds since the launch and as the
processor time the process had used by then.
Memory: PSS (and RSS) summed over the process and all its descendants (the web engine's
processes), 2 s after load, and again after the navigation below.
Navigation: the start page then navigates through five pages of a small service (each with a
cached script and style sheet) and back through them with history.back(); the figures are the
medians of the forward and of the back steps, from one page's report to the next's.

Every figure is the median of the rounds with its spread (min-max). Prints figures and ratios;
never fails on time.
Usage: python3 startup_bench.py <quillora> <floor> [rounds]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from bench_service import PageService, bench_port, program_env, spread, start_display, stop

PORT = bench_port()
ORIGIN = "http://127.0.0.1:%d" % PORT
NAV_PAGES = 5

START_PAGE = b"""<!doctype html><html><head><meta charset="utf-8"><title>bench</title></head>
<body><h1>Benchmark page</h1><p>A small local page.</p>
<script>
addEventListener('load', async () => {
  await fetch('/loaded', {method: 'POST', body: '1'});
  // The benchmark answers when it has measured memory after load.
  const go = await fetch('/go');
  if (go.ok) { sessionStorage.setItem('phase', 'forward'); location.href = '/n/1'; }
});
</script>
</body></html>"""

# A page of a typical service: a style sheet and a script (cached), some content built by it.
NAV_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>page %d</title>
<link rel="stylesheet" href="/app.css"><script src="/app.js"></script></head>
<body><header><h1>Page %d</h1></header><main id="list"></main>
<script>
addEventListener('pageshow', async (event) => {
  const page = %d;
  build(document.getElementById('list'), page);
  await fetch('/shown', {method: 'POST', body: page + ' ' + (event.persisted ? 1 : 0)});
  let phase = sessionStorage.getItem('phase');
  if (phase === 'forward' && page === %d) { phase = 'back'; sessionStorage.setItem('phase', phase); }
  if (phase === 'forward') location.href = '/n/' + (page + 1);
  else if (page > 1) history.back();
  else fetch('/nav-done', {method: 'POST', body: '1'});
});
</script></body></html>"""

APP_CSS = ("".join("main .item-%d { padding: %dpx; color: #%06x; }\n" % (i, i % 9, i * 7919 % 0xffffff)
                   for i in range(2000))).encode()
APP_JS = ("function build(list, page) {\n  list.textContent = '';\n"
          "  for (let i = 0; i < 400; i++) {\n"
          "    const item = document.createElement('div');\n"
          "    item.className = 'item-' + (i * page % 2000);\n"
          "    item.textContent = 'Entry ' + i + ' of page ' + page + ': ' + words[i % words.length];\n"
          "    list.appendChild(item);\n  }\n}\n"
          "const words = " + repr(["word%d %s" % (i, "x" * (i % 50)) for i in range(3000)]) + ";\n").encode()
CACHED = [("Cache-Control", "max-age=3600")]


def answer(path):
    if path == "/":
        return START_PAGE, []
    if path == "/app.css":
        return APP_CSS, [("Content-Type", "text/css")] + CACHED
    if path == "/app.js":
        return APP_JS, [("Content-Type", "text/javascript")] + CACHED
    if path.startswith("/n/"):
        number = int(path[3:])
        return (NAV_PAGE % (number, number, number, NAV_PAGES)).encode(), []
    return None


class GoGate:
    """GET /go waits until the benchmark opens the gate (or a timeout answers 404)."""

    def __init__(self):
        self.event = threading.Event()

    def page(self, path):
        if path == "/go":
            return (b"go", []) if self.event.wait(60) else None
        return answer(path)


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
    """PSS and RSS summed over the process tree, and its private memory (USS): PSS shares a
    library's pages among every process that maps it, so other programs running on the machine
    move it; the private part is the tree's own."""
    pss = rss = private = 0
    for p in descendants(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Private_"):
                        private += int(line.split()[1])
        except OSError:
            pass
    return pss / 1024.0, rss / 1024.0, private / 1024.0


def read_steps(path, start):
    """The start-up marks in a process's standard error, first of each step: (seconds since
    `start`, processor seconds the process had used by then)."""
    steps = {}
    try:
        with open(path, errors="replace") as f:
            for line in f:
                parts = line.rstrip("\n").split(" ", 3)
                if len(parts) == 4 and parts[0] == "quillora-start":
                    steps.setdefault(parts[3], (float(parts[1]) - start, float(parts[2])))
    except OSError:
        pass
    return steps


def measure(command, extra_env, display, service, gate):
    home = tempfile.mkdtemp(prefix="quillora-bench-")
    try:
        env = dict(program_env(display, home), QUILLORA_START_STEPS="1", **extra_env)
        errors = os.path.join(home, "stderr")
        with open(errors, "w") as error_file:
            start = time.monotonic()
            proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=error_file,
                                    start_new_session=True)
        figures = {}
        with service.cond:
            service.events.clear()  # what an earlier, unfinished run left
        event = service.wait("/loaded")
        if event is None:
            stop(proc)
            return None
        figures["load"] = event[0] - start
        time.sleep(2.0)
        figures["pss"], figures["rss"], figures["uss"] = memory_mib(proc.pid)
        gate.event.set()
        shown = []
        for _ in range(2 * NAV_PAGES - 1):
            step = service.wait("/shown", timeout=30)
            if step is None:
                break
            shown.append(step)
        done = service.wait("/nav-done", timeout=30) if len(shown) == 2 * NAV_PAGES - 1 else None
        if done is not None:
            times = [event[0]] + [s[0] for s in shown]
            steps = [(b - a) * 1000 for a, b in zip(times, times[1:])]
            figures["forward"] = statistics.median(steps[:NAV_PAGES])
            figures["back"] = statistics.median(steps[NAV_PAGES:])
            figures["restored"] = sum(s[2].endswith(b" 1") for s in shown[NAV_PAGES:])
            time.sleep(1.0)
            figures["pss nav"], _, figures["uss nav"] = memory_mib(proc.pid)
        gate.event.clear()
        stop(proc)
        figures["steps"] = read_steps(errors, start)
        return figures
    finally:
        shutil.rmtree(home, ignore_errors=True)


def floor_variants(floor):
    variants = []
    for variant in filter(None, os.environ.get("QUILLORA_BENCH_FLOOR_VARIANTS", "").split(";")):
        name, settings = variant.split(":", 1)
        env = dict(pair.split("=", 1) for pair in settings.split(",") if pair)
        variants.append(("floor-" + name, [floor, ORIGIN + "/"], env))
    return variants


def main():
    quillora, floor = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    xvfb, display = start_display()
    gate = GoGate()
    service = PageService(PORT, gate.page)
    candidates = [("quillora", [quillora], {}), ("floor", [floor, ORIGIN + "/"], {})]
    candidates += floor_variants(floor)
    chromium = shutil.which("chromium") if os.environ.get("QUILLORA_BENCH_CHROMIUM") != "0" else None
    if chromium:
        profile = tempfile.mkdtemp(prefix="quillora-bench-chromium-")
        candidates.append(("chromium", [chromium, "--app=" + ORIGIN + "/", "--user-data-dir=" + profile,
                                        "--no-first-run", "--disable-background-networking",
                                        "--disable-component-update", "--disable-sync",
                                        "--no-sandbox", "--disable-gpu"], {}))
    else:
        print("chromium left out (not installed, or QUILLORA_BENCH_CHROMIUM=0)")
    results = {name: [] for name, _, _ in candidates}
    try:
        for _ in range(rounds):
            for name, command, extra_env in candidates:
                if name == "chromium":
                    shutil.rmtree(profile, ignore_errors=True)
                figures = measure(command, extra_env, display, service, gate)
                if figures:
                    results[name].append(figures)
    finally:
        service.close()
        xvfb.terminate()
        xvfb.wait()

    print("\nstart-up, memory and navigation over %d rounds: median (min-max)" % rounds)
    for name, runs in results.items():
        if not runs:
            print("  %-14s no runs completed" % name)
            continue
        print("  %-14s load %s s   PSS %s MiB   RSS %s MiB   private %s MiB" % (
            name, spread([r["load"] for r in runs]), spread([r["pss"] for r in runs], "%.1f"),
            spread([r["rss"] for r in runs], "%.1f"), spread([r["uss"] for r in runs], "%.1f")))
        navigated = [r for r in runs if "forward" in r]
        if navigated:
            print("  %-14s navigation forward %s ms, back %s ms (%d of %d back steps from the"
                  " back/forward cache); after navigation PSS %s MiB, private %s MiB" % (
                      "", spread([r["forward"] for r in navigated], "%.1f"),
                      spread([r["back"] for r in navigated], "%.1f"),
                      sum(r["restored"] for r in navigated), (NAV_PAGES - 1) * len(navigated),
                      spread([r["pss nav"] for r in navigated], "%.1f"),
                      spread([r["uss nav"] for r in navigated], "%.1f")))
    medians = {name: {key: statistics.median(r[key] for r in runs) for key in ("load", "pss", "uss")}
               for name, runs in results.items() if runs}
    if "quillora" in medians:
        for other in medians:
            if other == "quillora":
                continue
            pairs = list(zip(results["quillora"], results[other]))
            per_round = [q["load"] / o["load"] for q, o in pairs]
            pss_round = [q["pss"] / o["pss"] for q, o in pairs]
            uss_round = [q["uss"] / o["uss"] for q, o in pairs]
            print("  quillora / %-14s time %.2f (%.2f-%.2f)   PSS %.2f (%.2f-%.2f)   private %.2f"
                  " (%.2f-%.2f)" % (
                      other, medians["quillora"]["load"] / medians[other]["load"], min(per_round),
                      max(per_round), medians["quillora"]["pss"] / medians[other]["pss"],
                      min(pss_round), max(pss_round),
                      medians["quillora"]["uss"] / medians[other]["uss"], min(uss_round),
                      max(uss_round)))
    # Start-up steps of the candidates that mark them: seconds since the launch, and the
    # processor time the program's own process had used by then (milliseconds).
    marked = {name: runs for name, runs in results.items() if runs and runs[0]["steps"]}
    if marked:
        order = []
        for runs in marked.values():
            for step, _ in sorted(runs[0]["steps"].items(), key=lambda item: item[1][0]):
                if step not in order:
                    order.append(step)
        print("\nstart-up steps: seconds since launch / processor ms used by the program's own"
              " process, median (min-max)")
        print("  %-34s" % "step" + "".join("%36s" % name for name in marked))
        for step in order:
            cells = []
            for runs in marked.values():
                values = [r["steps"][step] for r in runs if step in r["steps"]]
                cells.append("%36s" % ("%s / %s" % (spread([v[0] for v in values]),
                                                     spread([v[1] * 1000 for v in values], "%.0f"))
                                       if values else "-"))
            print("  %-34s" % step + "".join(cells))


if __name__ == "__main__":
    main()
