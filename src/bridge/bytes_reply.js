// Turns base64 text into an ArrayBuffer. A reply of raw bytes over the message channel is
// evaluated as a call of this function on the bytes written as base64: the engine reads a
// string literal quickly, whereas a literal array of millions of numbers takes it seconds.
// It uses only its own locals, Uint8Array and the string's character codes.
(function (text) {
  var digits = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  var value = new Uint8Array(128);
  for (var d = 0; d < 64; d++) value[digits.charCodeAt(d)] = d;
  var length = text.length;
  var padding = length === 0 ? 0 : (text[length - 1] === '=' ? (text[length - 2] === '=' ? 2 : 1) : 0);
  var bytes = new Uint8Array(length / 4 * 3 - padding);
  var size = bytes.length;
  for (var i = 0, j = 0; i < length; i += 4) {
    var group = value[text.charCodeAt(i)] << 18 | value[text.charCodeAt(i + 1)] << 12 |
      value[text.charCodeAt(i + 2)] << 6 | value[text.charCodeAt(i + 3)];
    bytes[j++] = group >> 16;
    if (j < size) bytes[j++] = group >> 8;
    if (j < size) bytes[j++] = group;
  }
  return bytes.buffer;
})
