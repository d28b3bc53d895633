// The platform's message channel on Windows: one string to the native side, through the web
// view's own posted-message channel. The channel's postMessage is taken now, at document start,
// as the bootstrap takes fetch: a page that later replaces window.chrome, or the channel's
// method, never receives what the bridge posts (the invocation key travels in it).
(function (webview) {
  var post = webview.postMessage.bind(webview);
  Object.defineProperty(window, '@MESSAGE_HANDLER@', {
    value: Object.freeze({ postMessage: function (s) { post(s); } })
  });
})(window.chrome.webview);
