// Shared by the bridge test pages: runs bridge calls, records console output and posts the
// outcomes to the service that served the page.
(function () {
  var seen = { warn: [], error: [] };
  ['warn', 'error'].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      seen[level].push(Array.prototype.map.call(arguments, String).join(' '));
      return original.apply(console, arguments);
    };
  });

  function describe(value) {
    if (value instanceof ArrayBuffer) return { bytes: Array.from(new Uint8Array(value)) };
    return value === undefined ? null : value;
  }

  // Resolves with {ok: value}, {err: value} or {pending: true} after `ms`.
  function settle(promise, ms) {
    return Promise.race([
      promise.then(function (v) { return { ok: describe(v) }; },
                   function (e) { return { err: describe(e) }; }),
      new Promise(function (resolve) {
        setTimeout(function () { resolve({ pending: true }); }, ms || 5000);
      })
    ]);
  }

  function invoke(cmd, payload, options) {
    return window.__QUILLORA_BRIDGE__.invoke(cmd, payload, options);
  }

  // cases: [name, cmd, payload, options]; `payload` undefined means no payload at all.
  async function run(cases) {
    var out = {};
    for (var i = 0; i < cases.length; i++) {
      var c = cases[i];
      out[c[0]] = await settle(c.length > 2 ? invoke(c[1], c[2], c[3]) : invoke(c[1]));
    }
    return out;
  }

  function leftoverCallbacks() {
    // The callback properties, and any other name the bridge puts on window for a moment.
    return Object.getOwnPropertyNames(window).filter(function (n) {
      return /^_\d+$/.test(n) || n.indexOf('__quillora') === 0;
    });
  }

  function report(data) {
    data.warnings = seen.warn.slice();
    data.errors = seen.error.slice();
    return fetch('/report', { method: 'POST', body: JSON.stringify(data) });
  }

  function sleep(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }

  window.bridgeTest = {
    settle: settle, invoke: invoke, run: run, report: report, sleep: sleep,
    leftoverCallbacks: leftoverCallbacks, seen: seen
  };
})();
