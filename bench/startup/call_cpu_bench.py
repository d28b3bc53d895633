"""Processor time per bridge call, by process and thread, beside the floor's.

A run's clock cannot say which side of a call costs what; the processes' own processor time
can. Each run loads a page that makes 500 calls to warm up, then N more (sequentially, or with
100 in flight), and the processor time of every thread of the session (the program and the
engine's processes) is read from /proc before and after those N calls.

Runs, in the order given (default: all four):
  fs  the floor's bare scheme handler          qs  the program over its scheme
  fr  the floor's bare message reply           qm  the program over messages (a content security
                                                   policy that forbids the scheme forces them)
With 100 calls in flight the web process's main thread is busy all the time, so its processor
time per call is the burst's clock per call: the side that sets the burst's rate.
Prints figures; never fails on time.
Usage: python3 call_cpu_bench.py <quillora_bench_program> <startup_floor> [--burst] [--calls N]
                                 [--rounds R] [fs|qs|fr|qm ...]
"""

import os
import shutil
import subprocess
import sys
import tempfile

from bench_service import PageService, bench_port, program_env, start_display, stop

PORT = bench_port()
TICKS = os.sysconf("SC_CLK_TCK")

COMMON = r"""
function mark(name) { return fetch('/mark', {method: 'POST', body: name}); }
async function sequential(n, call) { for (let i = 0; i < n; i++) await call(); }
async function burst(n, call) {
  let next = 0;
  async function worker() { while (next < n) { next++; await call(); } }
  await Promise.all(Array.from({length: 100}, worker));
}
async function run(call, calls, inFlight) {
  await sequential(500, call);
  await mark('start');
  const t0 = performance.now();
  await (inFlight ? burst : sequential)(calls, call);
  const ms = performance.now() - t0;
  await mark('end');
  await fetch('/result', {method: 'POST', body: String(ms)});
}
"""
PROGRAM_PAGE = r"""
const bridge = window.__QUILLORA_BRIDGE__;
addEventListener('load', () => run(() => bridge.invoke('greet', {name: 'bench'}), @CALLS@, @BURST@));
"""
FLOOR_PAGE = r"""
const viaScheme = () => fetch('floor://localhost/greet', {method: 'POST', body: '{"name":"bench"}',
                               headers: {'Content-Type': 'application/json'}}).then(r => r.json());
const viaReply = () => window.webkit.messageHandlers.floorReply.postMessage('{"name":"bench"}');
addEventListener('load', () => run(location.hash === '#reply' ? viaReply : viaScheme, @CALLS@, @BURST@));
"""


def threads_of(session):
    """Processor ticks of every thread of the session's processes, by (process, thread) name."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
            if int(stat.rsplit(")", 1)[1].split()[3]) != session:
                continue
            process = stat[stat.index("(") + 1:stat.rindex(")")]
            for task in os.listdir("/proc/%s/task" % entry):
                with open("/proc/%s/task/%s/stat" % (entry, task)) as f:
                    stat = f.read()
                thread = stat[stat.index("(") + 1:stat.rindex(")")]
                fields = stat.rsplit(")", 1)[1].split()
                found[(entry, task, process, thread)] = int(fields[11]) + int(fields[12])
        except (OSError, ValueError, IndexError):
            continue
    return found


class Runner:
    def __init__(self):
        self.page, self.csp, self.proc, self.marks = b"", False, None, {}
        self.service = PageService(PORT, self.answer, self.on_post)
        self.xvfb, self.display = start_display()

    def answer(self, path):
        headers = [("Content-Security-Policy", "connect-src 'self'")] if self.csp else []
        return self.page, headers

    def on_post(self, path, body):
        if path == "/mark" and self.proc is not None:
            self.marks[body.decode()] = threads_of(self.proc.pid)

    def run(self, command, page, csp, calls):
        self.page, self.csp, self.marks = page, csp, {}
        home = tempfile.mkdtemp(prefix="quillora-bench-")
        self.proc = subprocess.Popen(command, env=program_env(self.display, home),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        try:
            result = self.service.wait("/result", 600)
            if not result or "start" not in self.marks or "end" not in self.marks:
                return None
            before, after = self.marks["start"], self.marks["end"]
            per_thread = {}
            for key, ticks in after.items():
                if key in before:
                    name = key[2] + "/" + key[3]
                    per_thread[name] = per_thread.get(name, 0.0) + (
                        ticks - before[key]) * 1e6 / TICKS / calls
            return float(result[2]) * 1000 / calls, per_thread
        finally:
            stop(self.proc)
            self.proc = None
            shutil.rmtree(home, ignore_errors=True)

    def close(self):
        self.service.close()
        self.xvfb.terminate()
        self.xvfb.wait()


def main():
    args = sys.argv[1:]
    program, floor = args[0], args[1]
    in_flight, calls, rounds, runs = False, 10000, 1, []
    rest = args[2:]
    while rest:
        word = rest.pop(0)
        if word == "--burst":
            in_flight = True
        elif word == "--calls":
            calls = int(rest.pop(0))
        elif word == "--rounds":
            rounds = int(rest.pop(0))
        else:
            runs.append(word)
    runs = runs or ["fs", "qs", "fr", "qm"]

    def settings(text):
        text = text.replace("@CALLS@", str(calls)).replace("@BURST@", "true" if in_flight else "false")
        return ("<!doctype html><meta charset='utf-8'><script>" + COMMON + text + "</script>").encode()

    origin = "http://127.0.0.1:%d/" % PORT
    commands = {
        "fs": ([floor, origin, "--bridge"], settings(FLOOR_PAGE), False),
        "fr": ([floor, origin + "#reply", "--bridge"], settings(FLOOR_PAGE), False),
        "qs": ([program], settings(PROGRAM_PAGE), False),
        "qm": ([program], settings(PROGRAM_PAGE), True),
    }
    runner = Runner()
    print("processor time per call, %d %s calls after 500 to warm up; microseconds per call"
          " (threads under 1 us left out)" % (calls, "burst (100 in flight)" if in_flight else "sequential"))
    try:
        for number in range(rounds):
            for name in runs:
                command, page, csp = commands[name]
                figures = runner.run(command, page, csp, calls)
                if figures is None:
                    print("  round %d %s: no result" % (number + 1, name))
                    continue
                clock, per_thread = figures
                total = sum(per_thread.values())
                shown = ", ".join("%s %.0f" % item for item in sorted(per_thread.items()) if item[1] >= 1)
                print("  round %d %s: clock %.1f, all threads %.0f: %s" % (
                    number + 1, name, clock, total, shown), flush=True)
    finally:
        runner.close()


if __name__ == "__main__":
    main()
