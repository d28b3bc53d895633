// The page side of the bridge. The native side adds this script to every top-level document,
// before the document's own scripts, with `config` filled in: the per-launch invocation key,
// the wire names and the form of the bridge's scheme addresses. The key stays inside this
// closure; nothing on a global object exposes it.
(function (config) {
  'use strict';
  if (window[config.global]) return;

  var KEY = config.key;
  var JSON_TYPE = 'application/json';
  var BYTES_TYPE = 'application/octet-stream';
  // Set for the rest of this document's life once a scheme request failed to be sent.
  var schemeFailed = false;
  var queue = [];
  var queueTimer = null;

  function registerCallback(callback, once) {
    var id = window.crypto.getRandomValues(new Uint32Array(1))[0];
    var name = '_' + id;
    Object.defineProperty(window, name, {
      value: function (result) {
        if (once) delete window[name];
        return callback && callback(result);
      },
      writable: false,
      configurable: true
    });
    return id;
  }

  function callPageFunction(id, value) {
    var f = window['_' + id];
    if (typeof f === 'function') {
      f(value);
    } else {
      console.warn('[Quillora] Couldn\'t find callback id ' + id +
                   '. This happens when the page was reloaded while a command was still running.');
    }
  }

  function schemeAddress(path, protocol) {
    var encoded = encodeURIComponent(path);
    if (config.localhostHost) return 'http://' + protocol + '.localhost/' + encoded;
    return protocol + '://localhost/' + encoded;
  }

  // A page-side channel: a callback the native side may call many times. It travels in a
  // payload as "__CHANNEL__:<id>".
  function Channel(onmessage) {
    var self = this;
    this.onmessage = onmessage || function () {};
    this.id = registerCallback(function (message) { self.onmessage(message); }, false);
  }
  Channel.prototype.toJSON = function () { return '__CHANNEL__:' + this.id; };

  function isBytesPayload(payload) {
    return payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload);
  }

  function toBytes(payload) {
    if (payload instanceof ArrayBuffer) return new Uint8Array(payload);
    if (ArrayBuffer.isView(payload)) {
      return new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength);
    }
    return new Uint8Array(payload);
  }

  function replacer(key, value) {
    if (value instanceof Map) return Object.fromEntries(value);
    if (value instanceof Uint8Array || value instanceof ArrayBuffer) {
      return Array.from(toBytes(value));
    }
    if (value instanceof Channel) return '__CHANNEL__:' + value.id;
    return value;
  }

  function sendOverMessage(message) {
    var bytes = isBytesPayload(message.payload);
    var options = message.options || {};
    var posted = {
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      payload: bytes ? Array.from(toBytes(message.payload)) : message.payload,
      options: {
        headers: options.headers || {},
        customProtocolIpcBlocked: schemeFailed
      }
    };
    posted[config.keyMember] = KEY;
    if (bytes) posted[config.bytesMember] = true;
    window.ipc.postMessage(JSON.stringify(posted, replacer));
  }

  function readReply(response) {
    var type = response.headers.get('Content-Type') || '';
    if (type.indexOf(JSON_TYPE) === 0) return response.json();
    if (type.indexOf('text/plain') === 0) return response.text();
    return response.arrayBuffer();
  }

  function sendOverScheme(message) {
    var payload = message.payload;
    var bytes = isBytesPayload(payload);
    var headers = {};
    var extra = (message.options && message.options.headers) || {};
    Object.keys(extra).forEach(function (name) { headers[name] = extra[name]; });
    headers['Content-Type'] = bytes ? BYTES_TYPE : JSON_TYPE;
    headers[config.callbackHeader] = String(message.callback);
    headers[config.errorHeader] = String(message.error);
    headers[config.keyHeader] = KEY;
    var body = bytes ? toBytes(payload) : JSON.stringify(payload === undefined ? {} : payload, replacer);
    fetch(schemeAddress(message.cmd, config.scheme), { method: 'POST', body: body, headers: headers })
      .then(function (response) {
        var id = response.headers.get(config.replyHeader) === 'ok' ? message.callback : message.error;
        return readReply(response).then(
          function (value) { callPageFunction(id, value); },
          function (e) { callPageFunction(message.error, 'unreadable reply: ' + e); });
      }, function (e) {
        console.warn('[Quillora] The bridge request could not be sent over its scheme (' + e +
                     '); this document uses the message channel from now on.');
        schemeFailed = true;
        sendOverMessage(message);
      });
  }

  function postMessage(message) {
    if (schemeFailed) {
      sendOverMessage(message);
    } else {
      sendOverScheme(message);
    }
  }

  function flushQueue() {
    if (!window.ipc) return;
    clearInterval(queueTimer);
    queueTimer = null;
    var waiting = queue;
    queue = [];
    waiting.forEach(function (message) { bridge.ipc(message); });
  }

  function invoke(cmd, payload, options) {
    if (payload === undefined) payload = {};
    return new Promise(function (resolve, reject) {
      var callback = registerCallback(function (value) {
        resolve(value);
        delete window['_' + error];
      }, true);
      var error = registerCallback(function (value) {
        reject(value);
        delete window['_' + callback];
      }, true);
      var message = { cmd: cmd, callback: callback, error: error, payload: payload, options: options };
      if (window.ipc) {
        bridge.ipc(message);
      } else {
        queue.push(message);
        if (queueTimer === null) queueTimer = setInterval(flushQueue, 50);
      }
    });
  }

  var bridge = {};
  function constant(name, value) {
    Object.defineProperty(bridge, name, { value: value, writable: false, enumerable: true });
  }
  constant('invoke', invoke);
  constant('registerCallback', registerCallback);
  constant('schemeAddress', schemeAddress);
  constant('postMessage', postMessage);
  constant('ipc', function (message) { postMessage(message); });
  constant('Channel', Channel);
  Object.defineProperty(window, config.global, { value: bridge, writable: false, configurable: false });
})(/*QUILLORA_BRIDGE_CONFIG*/);
