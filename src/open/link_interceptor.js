// LinkInterceptor: links that the page marks for a new tab ("_blank") go to the system's
// default handler through plugin:shell|open instead of opening inside the window.
//
// Runs at document start, after the bridge bootstrap and before the page's own scripts. What
// it needs later is taken now, so a page script cannot swap it out before a click.
(function () {
  "use strict";

  // Filled in by the native side from the bridge's own name for its global object.
  const bridge = window["@BRIDGE_GLOBAL_OBJECT@"];
  if (!bridge || typeof bridge.invoke !== "function") return;

  const apply = Reflect.apply;
  const invoke = bridge.invoke;
  const addEventListener = EventTarget.prototype.addEventListener;
  const preventDefault = Event.prototype.preventDefault;
  const querySelector = Document.prototype.querySelector;
  const matches = Element.prototype.matches;
  const getAttribute = Element.prototype.getAttribute;
  const startsWith = String.prototype.startsWith;
  const then = Promise.prototype.then;
  const parentElement = Object.getOwnPropertyDescriptor(Node.prototype, "parentElement").get;
  const ELEMENT_NODE = 1;
  const prefixes = ["http://", "https://", "mailto:", "tel:"];

  function ignore() {}

  function hasOpenablePrefix(href) {
    for (let i = 0; i < prefixes.length; i++) {
      if (apply(startsWith, href, [prefixes[i]])) return true;
    }
    return false;
  }

  function onClick(event) {
    for (let node = event.target; node; node = apply(parentElement, node, [])) {
      if (node.nodeType !== ELEMENT_NODE || !apply(matches, node, ["a"])) continue;
      // Only the nearest link counts; one further up is never considered. Its href is the
      // resolved address as the document reports it (an SVG link has an object there, and
      // never qualifies).
      const href = node.href;
      if (typeof href !== "string" || href === "" || !hasOpenablePrefix(href)) return;
      if (apply(getAttribute, node, ["target"]) !== "_blank") return;
      // Not awaited and its outcome not looked at: whether the open succeeds or is refused,
      // the link must not open inside the window. The rejection of a refused request is
      // consumed here, so it never reaches the page's unhandled-rejection reporting. If the
      // request cannot even be sent, the click is left as it was.
      const sent = apply(invoke, bridge, ["plugin:shell|open", { path: href }]);
      if (sent && typeof sent.then === "function") apply(then, sent, [ignore, ignore]);
      apply(preventDefault, event, []);
      return;
    }
  }

  function install() {
    // The body as it is now; a body that the page puts in its place later is not watched.
    const body = apply(querySelector, document, ["body"]);
    if (body) apply(addEventListener, body, ["click", onClick]);
  }

  if (document.readyState === "complete" || document.readyState === "interactive") {
    install();
  } else {
    apply(addEventListener, window, ["DOMContentLoaded", install, true]);
  }
})();
