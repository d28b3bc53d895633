"""Bridge round trips in the real engine under Xvfb, beside the engine's own floor.

The program's page calls `greet` over each transport (the message transport is forced by a
content security policy that forbids the scheme), and the floor program (floor.c --bridge)
does the same round trips to a bare scheme handler and a bare message handler that answer at
once (the message floor answers by evaluating one constant script; a second message floor
answers through the engine's message handler with reply, the way the program's Linux message
channel answers). performance.now() is coarse in the engine (whole milliseconds), so calls are timed in batches
and each batch gives one per-call figure: the median from 40 batches of 250 calls (a step of
0.004 ms), the 99th percentile from 100 batches of 20.

Figures, each the median over the rounds (each round runs the floor and both transports anew,
so every ratio compares figures of the same moment):
- per call: median over 10,000 sequential calls and 99th percentile over 2,000;
- bursts of 10,000 calls with 100 in flight, ten a round: calls per second (the median burst),
  calls lost (never settled) and failed;
- 10 MB of bytes through the bench program's `echo` command and back (the floor echoes a POST
  body from its bare scheme handler), ten times: the first call apart (it pays for the engine's
  and the allocator's first large buffers), and the median of the nine after it;
- the image path: 10 MB of pixels through `plugin:image|new` and back through `|rgba`;
- memory: the program's resident set (its own process, and with the engine's processes) after
  the first 10,000 burst calls and after 100,000 (first round only).
Prints figures and ratios; never fails on time.
Usage: python3 bridge_bench.py <quillora_bench_program> <startup_floor> [rounds]
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from bench_service import PageService, bench_port, program_env, spread, start_display, stop

PORT = bench_port()
ORIGIN = "http://127.0.0.1:%d" % PORT
MB10 = 10 * 1024 * 1024
ECHOES = 10
# Bursts a round, on each side: a burst takes a fraction of a second, and its rate moves by a
# third from one burst to the next, so a round takes the median of ten.
BURSTS = 10

COMMON = r"""
async function sequential(total, batch, call) {
  const perCall = [];
  for (let b = 0; b < total / batch; b++) {
    const t0 = performance.now();
    for (let i = 0; i < batch; i++) await call();
    perCall.push((performance.now() - t0) / batch);
  }
  return perCall;
}
// A call that never settles keeps its worker waiting: after a minute the burst reports it lost.
async function burst(total, inFlight, call) {
  let next = 0, done = 0, failed = 0;
  const t0 = performance.now();
  async function worker() {
    while (next < total) { next++; try { await call(); } catch (e) { failed++; } done++; }
  }
  const all = Promise.all(Array.from({length: inFlight}, worker)).then(() => true);
  const finished = await Promise.race([all, new Promise((r) => setTimeout(() => r(false), 60000))]);
  return {ms: performance.now() - t0, done, failed, lost: finished ? 0 : next - done};
}
function pattern(length) {
  const bytes = new Uint8Array(length);
  for (let i = 0; i < length; i += 4096) bytes[i] = (i >> 12) & 255;
  return bytes;
}
function same(a, b) {
  if (a.byteLength !== b.byteLength) return false;
  const x = new Uint8Array(a), y = new Uint8Array(b);
  for (let i = 0; i < x.length; i += 4096) if (x[i] !== y[i]) return false;
  return true;
}
async function timed(times, once) {
  const all = [];
  for (let i = 0; i < times; i++) {
    try { all.push(await once()); } catch (e) { return {error: String(e)}; }
  }
  return {ms: all};
}
function mark(name) { return fetch('/mark', {method: 'POST', body: name}); }
function report(result) { return fetch('/result', {method: 'POST', body: JSON.stringify(result)}); }
"""

QUILLORA_PAGE = """<!doctype html><meta charset="utf-8"><title>bridge bench</title><script>""" + COMMON + r"""
const bridge = window.__QUILLORA_BRIDGE__;
const greet = () => bridge.invoke('greet', {name: 'bench'});
async function echo() {
  const bytes = pattern(@MB10@);
  const t0 = performance.now();
  const back = await bridge.invoke('echo', bytes);
  const ms = performance.now() - t0;
  if (!same(bytes.buffer, back)) throw new Error('echo answered other bytes');
  return ms;
}
async function image() {
  const width = 1280, height = 2048, bytes = pattern(width * height * 4);
  const t0 = performance.now();
  const rid = await bridge.invoke('plugin:image|new', {rgba: bytes, width, height});
  const back = await bridge.invoke('plugin:image|rgba', {rid});
  const ms = performance.now() - t0;
  await bridge.invoke('plugin:resources|close', {rid});
  if (!same(bytes.buffer, back)) throw new Error('rgba answered other pixels');
  return ms;
}
addEventListener('load', async () => {
  await sequential(100, 20, greet);
  const perCall = await sequential(2000, 20, greet);
  const perCallFine = await sequential(10000, 250, greet);
  const bursts = [];
  for (let i = 0; i < @BURSTS@; i++) {
    bursts.push(await burst(10000, 100, greet));
    if (i === 0) await mark('first 10,000');
  }
  await mark('after all bursts');
  const echoes = await timed(@ECHOES@, echo);
  const images = await timed(@LARGE@, image);
  await report({perCall, perCallFine, bursts, echoes, images});
});
</script>"""

FLOOR_PAGE = """<!doctype html><meta charset="utf-8"><title>floor bench</title><script>""" + COMMON + r"""
const viaScheme = () => fetch('floor://localhost/greet', {method: 'POST', body: '{"name":"bench"}',
                                headers: {'Content-Type': 'application/json'}}).then(r => r.json());
let waiting = [];
window.__floorReply = () => { const resolve = waiting.shift(); if (resolve) resolve(); };
const viaMessage = () => new Promise((resolve) => {
  waiting.push(resolve);
  window.webkit.messageHandlers.floor.postMessage('{"name":"bench"}');
});
const viaReply = () => window.webkit.messageHandlers.floorReply.postMessage('{"name":"bench"}');
async function echo() {
  const bytes = pattern(@MB10@);
  const t0 = performance.now();
  const back = await fetch('floor://localhost/echo', {method: 'POST', body: bytes}).then(r => r.arrayBuffer());
  const ms = performance.now() - t0;
  if (!same(bytes.buffer, back)) throw new Error('the floor echoed other bytes');
  return ms;
}
addEventListener('load', async () => {
  const result = {};
  for (const [name, call] of [['scheme', viaScheme], ['message', viaMessage], ['reply', viaReply]]) {
    await sequential(100, 20, call);
    const perCall = await sequential(2000, 20, call);
    const perCallFine = await sequential(10000, 250, call);
    const bursts = [];
    for (let i = 0; i < @BURSTS@; i++) bursts.push(await burst(10000, 100, call));
    result[name] = {perCall, perCallFine, bursts};
  }
  result.scheme.echoes = await timed(@ECHOES@, echo);
  await report(result);
});
</script>"""


def page(template, bursts, large):
    text = template.replace("@MB10@", str(MB10)).replace("@BURSTS@", str(bursts))
    return text.replace("@LARGE@", str(large)).replace("@ECHOES@", str(ECHOES)).encode()


def resident_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def session_members(session):
    """The processes of a session: the program and the engine processes it started."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == session:
            members.append(int(entry))
    return members


class Runs:
    """Runs one program against one page and returns what the page reported."""

    def __init__(self):
        self.page, self.csp, self.proc, self.marks = b"", False, None, {}
        self.service = PageService(PORT, self.answer, self.on_post)

    def answer(self, path):
        headers = [("Content-Security-Policy", "connect-src 'self'")] if self.csp else []
        return self.page, headers

    def on_post(self, path, body):
        if path == "/mark" and self.proc is not None:
            pid = self.proc.pid
            self.marks[body.decode()] = {
                "program": resident_kib(pid),
                "all": sum(resident_kib(p) for p in session_members(pid)),
            }

    def run(self, command, display, page, csp=False, timeout=900):
        self.page, self.csp, self.marks = page, csp, {}
        home = tempfile.mkdtemp(prefix="quillora-bench-")
        self.proc = subprocess.Popen(command, env=program_env(display, home),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        try:
            result = self.service.wait("/result", timeout)
            if not result:
                return None
            figures = json.loads(result[2])
            figures["marks"] = self.marks
            return figures
        finally:
            stop(self.proc)
            self.proc = None
            shutil.rmtree(home, ignore_errors=True)


def percentile(figures, share):
    ordered = sorted(figures)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


def calls_per_second(bursts):
    return statistics.median(b["done"] * 1000.0 / b["ms"] for b in bursts)


def round_figures(result):
    """One round's figures of one program and transport, by row name."""
    figures = {
        "median": statistics.median(result["perCallFine"]),
        "p99": percentile(result["perCall"], 0.99),
        "burst": calls_per_second(result["bursts"]),
        "lost": sum(b["lost"] for b in result["bursts"]),
        "failed": sum(b["failed"] for b in result["bursts"]),
        "answered": sum(b["done"] for b in result["bursts"]),
    }
    for name in ("echoes", "images"):
        if "ms" in result.get(name, {}):
            times = result[name]["ms"]
            figures[name] = statistics.median(times[1:] if len(times) > 1 else times)
            figures[name + " first"] = times[0]
        elif name in result:
            figures[name + " error"] = result[name].get("error")
    return figures


def values_of(rounds, name):
    return [r.get(name) for r in rounds]


def row(label, ours, floor, unit):
    """One figure: each side's median over the rounds with its spread (min-max), the ratio of
    the medians, and the spread of the ratios taken round by round (each round measures both
    sides, so a round's ratio is the figure least moved by the machine's load)."""
    def show(values):
        values = [v for v in values if v is not None]
        if not values:
            return "-"
        form = "%.0f" if statistics.median(values) >= 100 else "%.3f"
        return "%s %s" % (spread(values, form), unit)
    ours = ours or []
    floor = floor or []
    known_ours = [v for v in ours if v is not None]
    known_floor = [v for v in floor if v is not None]
    ratio = "-"
    if known_ours and known_floor and statistics.median(known_floor):
        ratio = "%.2f" % (statistics.median(known_ours) / statistics.median(known_floor))
        per_round = [o / f for o, f in zip(ours, floor) if o is not None and f]
        if len(per_round) > 1:
            ratio += " (%.2f-%.2f)" % (min(per_round), max(per_round))
    print("  %-50s %26s %26s  %s" % (label, show(ours), show(floor), ratio))


def main():
    quillora, floor = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    xvfb, display = start_display()
    service = Runs()
    ours = {"scheme": [], "message": []}
    floors = {"scheme": [], "message": [], "reply": []}
    memory = {}
    problems = []
    try:
        for number in range(rounds):
            first = number == 0
            floor_result = service.run([floor, ORIGIN + "/", "--bridge"], display,
                                       page(FLOOR_PAGE, BURSTS, 3)) or {}
            # A round without a figure keeps its place (an empty entry), so that the rounds'
            # own ratios pair figures of the same round.
            for transport in floors:
                floors[transport].append(round_figures(floor_result[transport])
                                         if transport in floor_result else {})
            for transport, csp in (("scheme", False), ("message", True)):
                result = service.run([quillora], display,
                                     page(QUILLORA_PAGE, BURSTS, 4), csp)
                if not result:
                    problems.append("round %d, %s: no result from the program" % (number + 1, transport))
                    ours[transport].append({})
                    continue
                figures = round_figures(result)
                ours[transport].append(figures)
                for name in ("echoes error", "images error"):
                    if figures.get(name):
                        problems.append("round %d, %s: %s" % (number + 1, name.split()[0], figures[name]))
                if first:
                    memory[transport] = result["marks"]
    finally:
        service.service.close()
        xvfb.terminate()
        xvfb.wait()

    print("bridge round trips over %d rounds (each round measures the floor too); each figure is"
          " the median (min-max) of the rounds, the ratio that of the medians (min-max of the"
          " rounds' own ratios):" % rounds)
    print("  %-50s %26s %26s  %s" % ("figure", "Quillora", "floor", "ratio"))
    for transport, name in (("scheme", "the scheme"), ("message", "messages")):
        o, f = ours[transport], floors[transport]
        row("greet over %s, median per call" % name, values_of(o, "median"), values_of(f, "median"), "ms")
        row("greet over %s, p99 per call" % name, values_of(o, "p99"), values_of(f, "p99"), "ms")
        row("10,000 calls, 100 in flight, %s (calls/s)" % transport, values_of(o, "burst"),
            values_of(f, "burst"), "/s")
        if transport == "message":
            # Linux answers through the engine's message handler with reply: its own floor.
            r = floors["reply"]
            row("  greet over messages, median, against a bare reply", values_of(o, "median"),
                values_of(r, "median"), "ms")
            row("  10,000 calls over messages, against a bare reply", values_of(o, "burst"),
                values_of(r, "burst"), "/s")
    for transport, name in (("scheme", "the scheme"), ("message", "messages")):
        floor_echo = floors["scheme"] if transport == "scheme" else []
        row("10 MB bytes echo there and back, %s" % name, values_of(ours[transport], "echoes"),
            values_of(floor_echo, "echoes"), "ms")
        row("  the same, first call", values_of(ours[transport], "echoes first"),
            values_of(floor_echo, "echoes first"), "ms")
    for transport, name in (("scheme", "the scheme"), ("message", "messages")):
        row("10 MB image (new + rgba), %s" % name, values_of(ours[transport], "images"), None, "ms")
    for transport in ("scheme", "message"):
        answered = sum(r.get("answered", 0) for r in ours[transport])
        lost = sum(r.get("lost", 0) for r in ours[transport])
        failed = sum(r.get("failed", 0) for r in ours[transport])
        print("  burst calls over %-8s answered %d, lost %d, failed %d" % (transport, answered, lost, failed))
    for transport, marks in memory.items():
        first, last = marks.get("first 10,000"), marks.get("after all bursts")
        if first and last:
            print("  memory over %-8s program %d -> %d KiB (%.3f), with the engine %d -> %d KiB (%.3f)"
                  " after 10,000 -> 100,000 burst calls" % (
                      transport, first["program"], last["program"], last["program"] / first["program"],
                      first["all"], last["all"], last["all"] / first["all"]))
    for problem in problems:
        print("  " + problem)


if __name__ == "__main__":
    main()
