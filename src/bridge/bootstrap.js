// The page side of the bridge. The native side adds this script to every top-level document,
// before the document's own scripts, with `config` filled in (the per-launch invocation key,
// the wire names and the form of the bridge's scheme addresses) and the name of the bridge's
// global object written in for its mark.
//
// The key stays inside this closure. Page scripts run after this one and may replace any global
// or prototype method, so everything that handles the key is taken now, before they run, and
// the key only ever sits in objects without a prototype or in text built here: no page getter,
// setter, toJSON or replaced function ever sees it.
(function (config) {
  'use strict';
  var GLOBAL = '@BRIDGE_GLOBAL_OBJECT@';
  if (window[GLOBAL]) return;

  var KEY = config.key;
  // The address of the document this copy of the script runs in, taken before any page script
  // runs. It travels inside the keyed message, so the native side judges each message by the
  // document that sent it, even while the web view is already navigating elsewhere.
  var DOCUMENT_ADDRESS = window.location.href;
  // Its origin as well: a sandboxed document has an opaque one ("null") whatever its address.
  var DOCUMENT_ORIGIN = self.origin;
  var JSON_TYPE = 'application/json';
  var BYTES_TYPE = 'application/octet-stream';
  // Every call defines two properties on window and deletes them again. In JavaScriptCore a
  // property deleted from the global object leaves it in a layout that the next lookup of a
  // global name (window, ArrayBuffer, ...) rebuilds, at a cost that grows with the window's
  // properties. So the functions of a call reach the window and the builtins they need through
  // these variables, not through global names; the page's own lookups still pay it once.
  var win = window;
  var StringOf = String;
  var BufferType = ArrayBuffer;
  var isView = ArrayBuffer.isView;
  var isArray = Array.isArray;
  var MapType = Map;
  var fromEntries = Object.fromEntries;
  var bind = Function.prototype.bind;
  var defineProperty = Object.defineProperty;
  var createObject = Object.create;
  var objectKeys = Object.keys;
  var stringify = JSON.stringify;
  var encodeComponent = encodeURIComponent;
  var schemeFetch = bind.call(window.fetch, window);
  var randomValues = bind.call(window.crypto.getRandomValues, window.crypto);
  var Uint32 = Uint32Array;
  var Bytes = Uint8Array;
  var callMethod = bind.bind(Function.prototype.call);
  var indexOf = callMethod(String.prototype.indexOf);
  var slice = callMethod(String.prototype.slice);
  var subarray = callMethod(Uint8Array.prototype.subarray);
  var startsWith = callMethod(String.prototype.startsWith);
  var bufferOf = callMethod(Object.getOwnPropertyDescriptor(
    Object.getPrototypeOf(Uint8Array.prototype), 'buffer').get);
  // The engine's own base64 of typed arrays, where it has them.
  var nativeToBase64 = Bytes.prototype.toBase64 ? callMethod(Bytes.prototype.toBase64) : null;
  var nativeFromBase64 = Bytes.fromBase64 ? bind.call(Bytes.fromBase64, Bytes) : null;
  var latin1 = new TextDecoder('latin1');
  var decodeText = bind.call(TextDecoder.prototype.decode, latin1);
  var then = callMethod(Promise.prototype.then);
  var parse = JSON.parse;
  // The platform's message channel, defined just before this script.
  var channelPost = window.ipc ? window.ipc.postMessage : null;
  // Names the page may not set through the options' headers: they belong to the bridge.
  var reservedHeaders = createObject(null);
  reservedHeaders['content-type'] = true;
  reservedHeaders[config.callbackHeader.toLowerCase()] = true;
  reservedHeaders[config.errorHeader.toLowerCase()] = true;
  reservedHeaders[config.keyHeader.toLowerCase()] = true;
  // Set for the rest of this document's life once a scheme request failed to be sent.
  var schemeFailed = false;
  var queue = [];
  var queueTimer = null;

  var hasOwn = bind.call(Function.prototype.call, Object.prototype.hasOwnProperty);

  // Ids are drawn from the cryptographic source 256 at a time: a call to the source costs
  // more than the draw itself, and every call needs two ids. Each value is used once.
  var drawn = new Uint32(256);
  var drawnAt = drawn.length;
  function randomId() {
    if (drawnAt === drawn.length) {
      randomValues(drawn);
      drawnAt = 0;
    }
    return drawn[drawnAt++];
  }

  // One descriptor for every callback property; it holds a function only while defining one.
  var callbackDescriptor = createObject(null);
  callbackDescriptor.writable = false;
  callbackDescriptor.configurable = true;

  // JavaScriptCore keeps window's properties in a table that a delete after an added property
  // copies. Deletes in a row instead build a chain of layouts, and past 64 of them window becomes
  // a table that no lookup of a global name can cache: every global name the page reads from
  // then on (Math, document, its own globals) costs about 40 times as much, for the rest of the
  // document. Calls that settle together, such as a Promise.all of 33 calls, are such a row. So
  // after 32 deletes in a row the bridge adds a property of its own and deletes it again, which
  // starts the chain anew, at the cost of one table copy.
  var deletesInRow = 0;
  var chainMark = '__quillora_layout_' + randomId();
  var markDescriptor = createObject(null);
  markDescriptor.value = 0;
  markDescriptor.configurable = true;

  function deleteCallback(name) {
    delete win[name];
    if (++deletesInRow < 32) return;
    try {
      if (!hasOwn(win, chainMark)) {
        defineProperty(win, chainMark, markDescriptor);
        delete win[chainMark];
      }
    } catch (e) {}
    deletesInRow = 1;
  }

  function registerCallback(callback, once) {
    // A name still held by a pending call (or by the page) is never reused: draw again.
    var id, name;
    do {
      id = randomId();
      name = '_' + id;
    } while (hasOwn(win, name));
    callbackDescriptor.value = function (result) {
      if (once) deleteCallback(name);
      return callback && callback(result);
    };
    try {
      defineProperty(win, name, callbackDescriptor);
    } finally {
      callbackDescriptor.value = undefined;
    }
    deletesInRow = 0;
    return id;
  }

  function callPageFunction(id, value) {
    var f = win['_' + id];
    if (typeof f === 'function') {
      f(value);
    } else {
      console.warn('[Quillora] Couldn\'t find callback id ' + id +
                   '. This happens when the page was reloaded while a command was still running.');
    }
  }

  // A message channel that answers a message itself hands back a promise of the answer text:
  // "<id> <JSON text>" for a call of page function _<id> with that value, anything else when
  // the reply comes by script instead. Whatever the page function throws stays here, as it
  // does in a reply script.
  function takeAnswer(text) {
    if (typeof text !== 'string') return;
    var space = indexOf(text, ' ');
    if (space < 1) return;
    try {
      callPageFunction(+slice(text, 0, space), parse(slice(text, space + 1)));
    } catch (e) {}
  }

  // A bytes reply answered by the channel: "<id> <config.bytesAnswer><base64 text>", handed to
  // the page function as an ArrayBuffer, as the scheme transport hands bytes. Every other answer
  // is takeAnswer's.
  function takeReply(text) {
    if (typeof text === 'string') {
      var space = indexOf(text, ' ');
      if (space > 0 && startsWith(text, config.bytesAnswer, space + 1)) {
        try {
          var bytes = base64Bytes(slice(text, space + 1 + config.bytesAnswer.length));
          callPageFunction(+slice(text, 0, space), bufferOf(bytes));
        } catch (e) {}
        return;
      }
    }
    takeAnswer(text);
  }

  function ignore() {}

  function schemeAddress(path, protocol) {
    var encoded = encodeComponent(path);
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
    return payload instanceof BufferType || isView(payload) || isArray(payload);
  }

  function toBytes(payload) {
    if (payload instanceof BufferType) return new Bytes(payload);
    if (isView(payload)) {
      return new Bytes(payload.buffer, payload.byteOffset, payload.byteLength);
    }
    return new Bytes(payload);
  }

  // Bytes as the JSON text of an array of numbers ("[0,1,255]"), written digit by digit into a
  // byte buffer: for millions of bytes this takes a fraction of the time of building an array
  // of numbers and converting it.
  function numberListText(bytes) {
    var length = bytes.length;
    var out = new Bytes(length * 4 + 2);
    var j = 0;
    out[j++] = 91;  // [
    for (var i = 0; i < length; i++) {
      if (i > 0) out[j++] = 44;  // ,
      var v = bytes[i];
      if (v >= 100) {
        out[j++] = 48 + (v / 100 | 0);
        out[j++] = 48 + (v / 10 | 0) % 10;
      } else if (v >= 10) {
        out[j++] = 48 + (v / 10 | 0);
      }
      out[j++] = 48 + v % 10;
    }
    out[j++] = 93;  // ]
    return decodeText(subarray(out, 0, j));
  }

  var BASE64_DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  var digitCodes = new Bytes(64);
  var digitValues = new Bytes(128);
  for (var d = 0; d < 64; d++) {
    digitCodes[d] = BASE64_DIGITS.charCodeAt(d);
    digitValues[digitCodes[d]] = d;
  }

  // Bytes as padded base64 text, a third longer than the bytes: the message channel carries
  // them in that form, which costs far less to write and to read than a list of numbers.
  function base64Text(bytes) {
    if (nativeToBase64) return nativeToBase64(bytes);
    var length = bytes.length;
    var out = new Bytes(((length + 2) / 3 | 0) * 4);
    var i = 0, j = 0, group;
    for (; i + 3 <= length; i += 3) {
      group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
      out[j++] = digitCodes[group >> 18];
      out[j++] = digitCodes[group >> 12 & 63];
      out[j++] = digitCodes[group >> 6 & 63];
      out[j++] = digitCodes[group & 63];
    }
    var rest = length - i;
    if (rest > 0) {
      group = bytes[i] << 16 | (rest === 2 ? bytes[i + 1] << 8 : 0);
      out[j++] = digitCodes[group >> 18];
      out[j++] = digitCodes[group >> 12 & 63];
      out[j++] = rest === 2 ? digitCodes[group >> 6 & 63] : 61;  // =
      out[j++] = 61;
    }
    return decodeText(out);
  }

  // The bytes of padded base64 text that the native side wrote.
  function base64Bytes(text) {
    if (nativeFromBase64) return nativeFromBase64(text);
    var length = text.length;
    var padding = length === 0 ? 0 : (text[length - 1] === '=' ? (text[length - 2] === '=' ? 2 : 1) : 0);
    var bytes = new Bytes(length / 4 * 3 - padding);
    var size = bytes.length;
    for (var i = 0, j = 0; i < length; i += 4) {
      var group = digitValues[text.charCodeAt(i)] << 18 | digitValues[text.charCodeAt(i + 1)] << 12 |
        digitValues[text.charCodeAt(i + 2)] << 6 | digitValues[text.charCodeAt(i + 3)];
      bytes[j++] = group >> 16;
      if (j < size) bytes[j++] = group >> 8;
      if (j < size) bytes[j++] = group;
    }
    return bytes;
  }

  function replacer(key, value) {
    if (value instanceof MapType) return fromEntries(value);
    if (value instanceof Channel) return '__CHANNEL__:' + value.id;
    return value;
  }

  var getPrototype = Object.getPrototypeOf;
  var ownDescriptor = Object.getOwnPropertyDescriptor;
  var ObjectPrototype = Object.prototype;

  // Whether the payload rules leave `value` as it is: an object of the plain kind whose own
  // enumerable members are data members holding strings, numbers, booleans or null, with no
  // toJSON anywhere. Most calls carry such arguments, and JSON.stringify without a replacer
  // writes them several times faster. Only descriptors are read, so no getter of the page's
  // runs here.
  function isFlatObject(value) {
    if (typeof value !== 'object' || value === null || 'toJSON' in value) return false;
    var prototype = getPrototype(value);
    if (prototype !== ObjectPrototype && prototype !== null) return false;
    var names = objectKeys(value);
    for (var i = 0; i < names.length; i++) {
      var descriptor = ownDescriptor(value, names[i]);
      if (!descriptor || !('value' in descriptor)) return false;
      var item = descriptor.value;
      var type = typeof item;
      if (item !== null && type !== 'string' && type !== 'number' && type !== 'boolean') return false;
    }
    return true;
  }

  // JSON.stringify(value) under the payload rules: a Map becomes an object of its entries, a
  // Uint8Array or ArrayBuffer an array of numbers, a Channel "__CHANNEL__:<id>". The byte
  // values stand in the text first as marks no page value can hold (they carry random digits
  // drawn for this call, once it meets bytes) and are written in afterwards by numberListText.
  function payloadText(value) {
    if (isFlatObject(value)) return stringify(value);
    var views = [];
    var mark = null;
    var text = stringify(value, function (key, item) {
      if (item instanceof Bytes || item instanceof BufferType) {
        if (mark === null) {
          var draw = randomValues(new Uint32(2));
          mark = '__quillora_bytes_' + draw[0] + '_' + draw[1] + '_';
        }
        views[views.length] = toBytes(item);
        return mark + (views.length - 1);
      }
      return replacer(key, item);
    });
    if (views.length === 0 || text === undefined) return text;
    var out = '';
    var from = 0;
    for (var i = 0; i < views.length; i++) {
      var quoted = '"' + mark + i + '"';
      var at = indexOf(text, quoted, from);
      out += slice(text, from, at) + numberListText(views[i]);
      from = at + quoted.length;
    }
    return out + slice(text, from);
  }

  function hasMessageChannel() {
    if (!channelPost && window.ipc) channelPost = window.ipc.postMessage;
    return !!channelPost;
  }

  // The members every message of this document carries, as JSON text: the key, the document's
  // address and origin (written once, not per message), and the mark of a bytes payload, which
  // then travels as base64 text.
  var KEYED_MEMBERS = ',' + stringify(config.keyMember) + ':"' + KEY + '"' +
    ',' + stringify(config.documentMember) + ':' + stringify(DOCUMENT_ADDRESS) +
    ',' + stringify(config.originMember) + ':' + stringify(DOCUMENT_ORIGIN);
  var BYTES_MEMBER = ',' + stringify(config.bytesMember) + ':' + stringify(config.bytesBase64);

  // The message as JSON text. The page's values are written one by one and the key is added as
  // text, so it never passes through an object the page could observe.
  function sendOverMessage(message) {
    var bytes = isBytesPayload(message.payload);
    var options = message.options || {};
    var payload = message.payload;
    // The bridge's own members come first: the native side can still read them, and answer,
    // when the page's values that follow turn out to be unreadable.
    var text = '{"callback":' + message.callback +
      ',"error":' + message.error + KEYED_MEMBERS + (bytes ? BYTES_MEMBER : '') +
      ',"cmd":' + stringify(message.cmd === undefined ? null : message.cmd) +
      ',"payload":' + (bytes ? '"' + base64Text(toBytes(payload)) + '"' :
                       (payloadText(payload === undefined ? null : payload) || 'null')) +
      ',"options":{"headers":' + (options.headers ? stringify(options.headers) || '{}' : '{}') +
      ',"customProtocolIpcBlocked":' + (schemeFailed ? 'true' : 'false') + '}}';
    var answer = channelPost(text);
    if (answer) then(answer, takeReply, ignore);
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
    var headers = createObject(null);
    var extra = (message.options && message.options.headers) || {};
    var names = objectKeys(extra);
    for (var i = 0; i < names.length; i++) {
      if (!reservedHeaders[StringOf(names[i]).toLowerCase()]) headers[names[i]] = StringOf(extra[names[i]]);
    }
    headers['Content-Type'] = bytes ? BYTES_TYPE : JSON_TYPE;
    headers[config.callbackHeader] = StringOf(message.callback);
    headers[config.errorHeader] = StringOf(message.error);
    headers[config.keyHeader] = KEY;
    var init = createObject(null);
    init.method = 'POST';
    // Bytes go as a typed array, never as a Blob: the body is JSON text or an array view.
    init.body = bytes ? toBytes(payload) : payloadText(payload === undefined ? {} : payload);
    init.headers = headers;
    schemeFetch(schemeAddress(message.cmd, config.scheme), init)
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
    if (!hasMessageChannel()) return;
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
        deleteCallback('_' + error);
      }, true);
      var error = registerCallback(function (value) {
        reject(value);
        deleteCallback('_' + callback);
      }, true);
      var message = { cmd: cmd, callback: callback, error: error, payload: payload, options: options };
      if (hasMessageChannel()) {
        bridge.ipc(message);
      } else {
        queue.push(message);
        if (queueTimer === null) queueTimer = setInterval(flushQueue, 50);
      }
    });
  }

  var bridge = {};
  function constant(name, value) {
    defineProperty(bridge, name, { value: value, writable: false, enumerable: true });
  }
  constant('invoke', invoke);
  constant('registerCallback', registerCallback);
  constant('schemeAddress', schemeAddress);
  constant('postMessage', postMessage);
  constant('ipc', function (message) { postMessage(message); });
  constant('Channel', Channel);
  defineProperty(window, GLOBAL, { value: bridge, writable: false, configurable: false });
})(/*QUILLORA_BRIDGE_CONFIG*/);
