"""What properties defined on `window` and deleted again cost a page, and what they do to it.

Every bridge call defines two callback properties on `window` and deletes them when it settles.
In the floor (a bare GTK + WebKitGTK window, no bridge), in the page's own clock:
  global    one read of a global name (a page `var`, `Math`, `document`, `Array`), in a loop
  pair      two properties defined on window, then both deleted: what one call does to window
  pair+200  the same with 200 other such properties live, as in a burst of 100 calls
first as the page starts, then after 80 deletes in a row (what 40 calls settling together do to
window without the bridge's care for it). In the program, a global-name read before and after a
Promise.all of 40 `greet` calls.
Prints figures; never fails on time.
Usage: python3 window_property_bench.py <quillora_bench_program> <startup_floor> [rounds]
"""

import json
import subprocess
import sys
import tempfile

from bench_service import PageService, bench_port, program_env, spread, start_display, stop

COMMON = r"""
var pageGlobal = 1;
function globals(n) {
  let s = 0;
  for (let i = 0; i < n; i++) s += pageGlobal + Math.abs(-i) + (document ? 1 : 0) + Array.length;
  return s;
}
function perItem(f, n) { const t = performance.now(); f(n); return (performance.now() - t) / n * 1e3; }
// ns per global-name read, once the loop has reached the optimizing tiers
function globalRead() { globals(2e5); return perItem(globals, 2e6) / 4 * 1e3; }
"""
FLOOR_PAGE = COMMON + r"""
const callback = {value: function () {}, writable: false, configurable: true};
function pairs(n) {
  for (let i = 0; i < n; i++) {
    const a = '_' + (2 * i + 1e6), b = '_' + (2 * i + 1 + 1e6);
    Object.defineProperty(window, a, callback);
    Object.defineProperty(window, b, callback);
    delete window[a];
    delete window[b];
  }
}
function pairFigures(figures) {
  figures.pair = perItem(pairs, 20000);
  for (let i = 0; i < 200; i++) Object.defineProperty(window, '_live' + i, callback);
  figures['pair+200'] = perItem(pairs, 20000);
  return figures;
}
addEventListener('load', () => {
  const start = pairFigures({global: globalRead()});
  // Ends with 200 deletes in a row; 80 more, as 40 calls settling together would make.
  for (let i = 0; i < 200; i++) delete window['_live' + i];
  for (let i = 0; i < 80; i++) Object.defineProperty(window, '_row' + i, callback);
  for (let i = 0; i < 80; i++) delete window['_row' + i];
  const row = pairFigures({global: globalRead()});
  fetch('/result', {method: 'POST', body: JSON.stringify({start: start, row: row})});
});
"""
PROGRAM_PAGE = COMMON + r"""
addEventListener('load', async () => {
  const bridge = window.__QUILLORA_BRIDGE__;
  for (let i = 0; i < 200; i++) await bridge.invoke('greet', {name: 'bench'});
  const start = {global: globalRead()};
  await Promise.all(Array.from({length: 40}, () => bridge.invoke('greet', {name: 'bench'})));
  const row = {global: globalRead()};
  fetch('/result', {method: 'POST', body: JSON.stringify({start: start, row: row})});
});
"""


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, floor = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    port = bench_port()
    current = {}
    page = lambda path: (current["page"], []) if path == "/" else None
    service = PageService(port, page)
    display, name = start_display()
    results = {"floor": [], "program": []}
    try:
        for _ in range(rounds):
            for side, command, text in (
                    ("floor", [floor, "http://127.0.0.1:%d/" % port], FLOOR_PAGE),
                    ("program", [program], PROGRAM_PAGE)):
                current["page"] = ("<!doctype html><meta charset='utf-8'><script>" + text +
                                   "</script>").encode()
                home = tempfile.mkdtemp(prefix="quillora-bench-")
                proc = subprocess.Popen(command, env=program_env(name, home),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
                try:
                    event = service.wait("/result", 120)
                finally:
                    stop(proc)
                if event is None:
                    print("window properties: no result from the %s's page" % side)
                    return 1
                results[side].append(json.loads(event[2]))
    finally:
        service.close()
        display.terminate()

    def figure(side, state, key, form):
        return spread((r[state][key] for r in results[side]), form)

    print("window properties, %d rounds, median (min-max):" % rounds)
    for state, label in (("start", "as the page starts"), ("row", "after 80 deletes in a row")):
        print("  floor, %s: global read %s ns, pair %s us, pair+200 %s us" % (
            label, figure("floor", state, "global", "%.1f"), figure("floor", state, "pair", "%.2f"),
            figure("floor", state, "pair+200", "%.2f")))
    print("  program: global read %s ns before, %s ns after a Promise.all of 40 calls" % (
        figure("program", "start", "global", "%.1f"), figure("program", "row", "global", "%.1f")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
