// The platform's message channel on WebKitGTK: one string to the native side, through the
// script message handler the shell registers for every web view. The handler's postMessage is
// bound now, at document start, so later page scripts cannot intercept what is posted. It
// returns the handler's promise of the native side's answer to the message.
(function (handler) {
  var post = handler.postMessage.bind(handler);
  Object.defineProperty(window, '@MESSAGE_HANDLER@', {
    value: Object.freeze({ postMessage: function (s) { return post(s); } })
  });
})(window.webkit.messageHandlers['@MESSAGE_HANDLER@']);
