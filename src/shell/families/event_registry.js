// The page side of the shell's events, added to every top-level document right after the
// bridge. It gives pages a small API on the bridge's global object (`bridge` below):
//
//   const stop = await bridge.events.listen('saved', (e) => ..., { target: 'main' });
//   stop();                                   // no more calls; the native listener goes too
//   await bridge.events.once('saved', (e) => ...);
//   await bridge.events.emit('saved', { file: 'a.txt' });
//   await bridge.events.emitTo('main', 'saved', { file: 'a.txt' });
//
// Each listener is a bridge callback that stays registered until it is removed; the native
// side calls it with {event, id, payload}. Everything here is plain use of invoke.
(function () {
  'use strict';
  // Filled in by the native side from the bridge's own name for its global object.
  var bridge = window['@BRIDGE_GLOBAL_OBJECT@'];
  if (!bridge || bridge.events) return;

  function listen(event, handler, options) {
    var target = options && options.target !== undefined ? options.target : null;
    var callbackId = bridge.registerCallback(handler, false);
    function dropCallback() { delete window['_' + callbackId]; }
    return bridge.invoke('plugin:event|listen', { event: event, target: target, handler: callbackId })
      .then(function (listenerId) {
        var removed = false;
        return function unlisten() {
          if (removed) return Promise.resolve(null);
          removed = true;
          dropCallback();
          return bridge.invoke('plugin:event|unlisten', { event: event, id: listenerId });
        };
      }, function (error) {
        dropCallback();
        throw error;
      });
  }

  function once(event, handler, options) {
    var stop = null;
    var fired = false;
    return listen(event, function (e) {
      if (fired) return;
      fired = true;
      if (stop) stop();
      handler(e);
    }, options).then(function (unlisten) {
      stop = unlisten;
      if (fired) unlisten();
      return unlisten;
    });
  }

  function emit(event, payload) {
    return bridge.invoke('plugin:event|emit', { event: event, payload: payload === undefined ? null : payload });
  }

  function emitTo(target, event, payload) {
    return bridge.invoke('plugin:event|emit_to',
                         { target: target, event: event, payload: payload === undefined ? null : payload });
  }

  var events = {};
  [['listen', listen], ['once', once], ['emit', emit], ['emitTo', emitTo]].forEach(function (pair) {
    Object.defineProperty(events, pair[0], { value: pair[1], writable: false, enumerable: true });
  });
  Object.freeze(events);
  Object.defineProperty(bridge, 'events', { value: events, writable: false, enumerable: true });
})();
