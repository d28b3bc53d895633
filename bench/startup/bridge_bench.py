"""Bridge round trips in the real engine under Xvfb, beside the engine's own floor.

The program's page calls `greet` over each transport (the message transport is forced by a
content security policy that forbids the scheme), and the floor program (floor.c --bridge)
does the same number of raw round trips to a bare scheme handler and a bare message handler
that answer at once. performance.now() is coarse in the engine, so calls are timed in
batches of 20 and each batch gives one per-call figure.

Figures: per-call median and 99th percentile over 2,000 sequential calls; a 10,000-call burst
with 100 calls in flight (calls per second, calls lost); a 10 MB byte payload sent and
received back (an image of 1280x2048 RGBA pixels made and read back). Prints figures and
ratios; never fails on time.
Usage: python3 bridge_bench.py <quillora_bench_program> <startup_floor>
"""

import json
import shutil
import statistics
import subprocess
import sys
import tempfile

from bench_service import PageService, program_env, start_display, stop

PORT = 47890
ORIGIN = "http://127.0.0.1:%d" % PORT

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
async function burst(total, inFlight, call) {
  let next = 0, done = 0, failed = 0;
  const t0 = performance.now();
  async function worker() {
    while (next < total) { next++; try { await call(); } catch (e) { failed++; } done++; }
  }
  await Promise.all(Array.from({length: inFlight}, worker));
  return {ms: performance.now() - t0, done, failed};
}
function report(result) { return fetch('/result', {method: 'POST', body: JSON.stringify(result)}); }
"""

QUILLORA_PAGE = ("""<!doctype html><meta charset="utf-8"><title>bridge bench</title><script>""" + COMMON + r"""
const bridge = window.__QUILLORA_BRIDGE__;
const greet = () => bridge.invoke('greet', {name: 'bench'});
async function big() {
  const width = 1280, height = 2048, bytes = new Uint8Array(width * height * 4);
  for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i & 255;
  const t0 = performance.now();
  const rid = await bridge.invoke('plugin:image|new', {rgba: bytes, width, height});
  const back = await bridge.invoke('plugin:image|rgba', {rid});
  const ms = performance.now() - t0;
  await bridge.invoke('plugin:resources|close', {rid});
  return {ms, bytes: back.byteLength};
}
addEventListener('load', async () => {
  await sequential(100, 20, greet);
  const perCall = await sequential(2000, 20, greet);
  const load = await burst(10000, 100, greet);
  let large = null;
  try { large = await big(); } catch (e) { large = {error: String(e)}; }
  await report({perCall, load, large});
});
</script>""").encode()

FLOOR_PAGE = ("""<!doctype html><meta charset="utf-8"><title>floor bench</title><script>""" + COMMON + r"""
const viaScheme = () => fetch('floor://localhost/greet', {method: 'POST', body: '{"name":"bench"}',
                                headers: {'Content-Type': 'application/json'}}).then(r => r.json());
let waiting = [];
window.__floorReply = () => { const resolve = waiting.shift(); if (resolve) resolve(); };
const viaMessage = () => new Promise((resolve) => {
  waiting.push(resolve);
  window.webkit.messageHandlers.floor.postMessage('{"name":"bench"}');
});
addEventListener('load', async () => {
  const result = {};
  for (const [name, call] of [['scheme', viaScheme], ['message', viaMessage]]) {
    await sequential(100, 20, call);
    result[name] = {perCall: await sequential(2000, 20, call), load: await burst(10000, 100, call)};
  }
  await report(result);
});
</script>""").encode()


class Runs:
    """Runs one program against one page and returns what the page reported."""

    def __init__(self):
        self.page, self.csp = b"", False
        self.service = PageService(PORT, self.answer)

    def answer(self, path):
        headers = [("Content-Security-Policy", "connect-src 'self'")] if self.csp else []
        return self.page, headers

    def run(self, command, display, page, csp=False, timeout=300):
        self.page, self.csp = page, csp
        home = tempfile.mkdtemp(prefix="quillora-bench-")
        proc = subprocess.Popen(command, env=program_env(display, home), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            result = self.service.wait("/result", timeout)
            return json.loads(result[2]) if result else None
        finally:
            stop(proc)
            shutil.rmtree(home, ignore_errors=True)


def per_call(figures):
    ordered = sorted(figures)
    return statistics.median(ordered), ordered[min(len(ordered) - 1, int(len(ordered) * 0.99))]


def main():
    quillora, floor = sys.argv[1], sys.argv[2]
    display = ":84"
    xvfb = start_display(display)
    service = Runs()
    try:
        floors = service.run([floor, ORIGIN + "/", "--bridge"], display, FLOOR_PAGE) or {}
        print("bridge round trips: 2,000 sequential calls (per-call figures of batches of 20),")
        print("a burst of 10,000 calls with 100 in flight, and a 10 MB payload there and back\n")
        for transport, csp in (("scheme", False), ("message", True)):
            ours = service.run([quillora], display, QUILLORA_PAGE, csp)
            if not ours:
                print("  %-8s no result from the program" % transport)
                continue
            median, p99 = per_call(ours["perCall"])
            load = ours["load"]
            line = "  greet over %-7s median %.3f ms  p99 %.3f ms  burst %6.0f calls/s (%d answered, %d failed)" % (
                transport, median, p99, load["done"] * 1000.0 / load["ms"], load["done"], load["failed"])
            print(line)
            if transport in floors:
                f_median, f_p99 = per_call(floors[transport]["perCall"])
                f_load = floors[transport]["load"]
                print("  floor %-12s median %.3f ms  p99 %.3f ms  burst %6.0f calls/s" % (
                    transport, f_median, f_p99, f_load["done"] * 1000.0 / f_load["ms"]))
                print("  ratio to the floor: median %.2f, burst time %.2f" % (
                    median / f_median, load["ms"] / f_load["ms"]))
            large = ours.get("large") or {}
            if "ms" in large:
                print("  10 MB there and back over %s: %.0f ms (%d bytes back)" % (transport, large["ms"], large["bytes"]))
            else:
                print("  10 MB there and back over %s: failed: %s" % (transport, large.get("error")))
            print()
    finally:
        service.service.close()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
