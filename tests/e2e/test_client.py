"""The page authors' package (client/) in the real program: a page built from its classic
script calls every wrapper once, on the scheme transport and on the message transport, and
gets the values and error texts the native side gives."""

import json
import os
import unittest

from harness import E2ETestCase, HERE, PAGES

BUILD_DIR = os.environ.get("QUILLORA_BUILD_DIR", "")
# client/scripts/build.mjs writes the package here (the client.build test, a fixture of this one).
PACKAGE = os.path.join(BUILD_DIR, "quillora-client", "package")
CLASSIC_SCRIPT = os.path.join(PACKAGE, "dist", "quillora-client.js")
CSP_BLOCKING_THE_SCHEME = ("Content-Security-Policy", "connect-src 'self'")
FALLBACK_WARNING = "could not be sent over its scheme"
GREETING = "Hello, %s! You've been greeted from C++!"
DEMO_PAGE = os.path.join(HERE, "..", "..", "demo", "index.html")
# Added to the demo page: posts what its output shows once its first call was answered.
DEMO_PROBE = b"""<script>
  const probe = setInterval(() => {
    const text = document.getElementById('out').textContent;
    if (text === 'Ready.') return;
    clearInterval(probe);
    fetch('/report', { method: 'POST', body: JSON.stringify({ out: text }) });
  }, 50);
</script>
"""


def ok(value):
    return {"ok": value}


def err(text, command):
    return {"err": text, "command": command, "quillora": True}


def item(kind, ident):
    return {"kind": kind, "id": ident}


class ClientPackageTest(E2ETestCase):
    def setUp(self):
        super().setUp()
        if not os.path.isfile(CLASSIC_SCRIPT):
            self.fail("the client package is not built: %s is missing (ctest runs client.build first)"
                      % CLASSIC_SCRIPT)
        with open(os.path.join(PACKAGE, "package.json")) as f:
            self.version = json.load(f)["version"]

    def serve(self, headers=()):
        def page(handler, body=None):
            with open(os.path.join(PAGES, "client_wrappers.html"), "rb") as f:
                handler._send(200, f.read(), headers=list(headers))

        def script(handler, body=None):
            with open(CLASSIC_SCRIPT, "rb") as f:
                handler._send(200, f.read(), "text/javascript")

        self.service.routes["/"] = page
        self.service.routes["/client/quillora-client.js"] = script
        self.service.routes["/quillora-client.js"] = script

    def run_page(self, headers=()):
        self.serve(headers)
        program = self.launch()
        report = self.service.next_report(timeout=60)
        self.assertNotIn("crashed", report, report.get("crashed"))
        self.assertIsNone(program.proc.poll())
        return report

    def test_every_wrapper_over_the_scheme_transport(self):
        report = self.run_page()
        self.assertEqual([w for w in report["warnings"] if FALLBACK_WARNING in w], [])
        self.assertReport(report)

    def test_every_wrapper_over_the_message_transport(self):
        report = self.run_page([CSP_BLOCKING_THE_SCHEME])
        self.assertEqual(len([w for w in report["warnings"] if FALLBACK_WARNING in w]), 1,
                         report["warnings"])
        self.assertReport(report)

    def test_the_demo_page_calls_through_the_package(self):
        self.serve()
        with open(DEMO_PAGE, "rb") as f:
            demo = f.read().replace(b"</body>", DEMO_PROBE + b"</body>")
        self.service.routes["/"] = lambda handler, body=None: handler._send(200, demo)
        self.launch()
        self.assertEqual(self.service.next_report(timeout=60),
                         {"out": 'greet -> "%s"' % (GREETING % "Ada")})

    def assertReport(self, report):
        results = report["results"]
        self.assertEveryWrapperCalled(report["api"], report["names"])
        rid = lambda name: results[name]["ok"].get("rid", results[name]["ok"].get("image"))
        red, save = rid("image_new"), rid("menu_MenuItem_new")
        copy = rid("menu_PredefinedMenuItem_new")
        cache = os.path.join(self.home, ".cache", "com.build-test-kelo.app", "thumbs")
        # The answers the stand-in gives too (client/tests/unit/same-answers.test.ts holds it
        # to them), then those that depend on this run or that only the program checks.
        with open(os.path.join(HERE, "client_answers.json")) as f:
            expected = json.load(f)
        expected.update({
            "app_getVersion": ok(self.version),
            "path_resolveDirectory": ok(cache),
            "image_close": err("resource id %d not found" % red, "plugin:image|size"),
            "menu_setAccelerator": err('invalid args `accelerator` for command `set_accelerator`: '
                                       'accelerator "Ctrl+Nope": "Nope" is not a key', "plugin:menu|set_accelerator"),
            "menu_is_checked_of_item": err("resource id %d is a menu item, not a check item" % save,
                                           "plugin:menu|is_checked"),
            "menu_close": err("resource id %d not found" % copy, "plugin:menu|text"),
        })
        for name, value in expected.items():
            self.assertEqual(results[name], value, name)

        # Objects of the package, by kind and the id the page gave.
        made = {
            "menu_MenuItem_new": item("MenuItem", "save"),
            "menu_CheckMenuItem_new": item("CheckMenuItem", "wrap"),
            "menu_IconMenuItem_new": item("IconMenuItem", "red"),
            "menu_PredefinedMenuItem_new": item("PredefinedMenuItem", "copy"),
            "menu_Submenu_new": item("Submenu", "file"),
            "menu_Menu_new": item("Menu", "bar"),
            "menu_Menu_default": item("Menu", "default"),
            "menu_get": item("CheckMenuItem", "wrap"),
            "menu_removeAt": item("IconMenuItem", "red"),
        }
        for name, value in made.items():
            self.assertEqual({k: results[name]["ok"][k] for k in ("kind", "id")}, value, name)
        self.assertEqual([{k: i[k] for k in ("kind", "id")} for i in results["menu_items"]["ok"]],
                         [item("IconMenuItem", "red"), item("PredefinedMenuItem", "copy"),
                          item("MenuItem", "save"), item("CheckMenuItem", "wrap")])
        self.assertEqual(results["menu_get"]["ok"]["rid"], rid("menu_CheckMenuItem_new"))

        # Both listeners heard the broadcast, only the plain one the targeted event too; the
        # `once` listener was gone after its first call.
        self.assertEqual(sorted(map(json.dumps, results["event_heard"]["ok"])), sorted(map(json.dumps, [
            ["listen", "client-ping", {"n": 1}], ["once", "client-ping", {"n": 1}],
            ["listen", "client-ping", {"n": 2}]])))

        # What depends on the display: the shapes.
        monitor = results["window_primaryMonitor"]["ok"]
        self.assertEqual(sorted(monitor), ["name", "position", "scaleFactor", "size"])
        self.assertIn(monitor, results["window_availableMonitors"]["ok"])
        self.assertEqual(results["window_currentMonitor"]["ok"], monitor)
        self.assertEqual(results["window_monitorFromPoint"]["ok"], monitor)
        for name in ("window_cursorPosition", "window_innerPosition", "window_outerPosition",
                     "webview_webviewPosition"):
            self.assertEqual(sorted(results[name]["ok"]), ["x", "y"], name)
        for name in ("window_innerSize", "window_outerSize", "webview_webviewSize"):
            size = results[name]["ok"]
            self.assertGreater(size["width"], 0, name)
            self.assertGreater(size["height"], 0, name)
        self.assertIsInstance(results["window_scaleFactor"]["ok"], (int, float))
        self.assertIn(results["window_theme"]["ok"], ("light", "dark"))
        for name in ("isDecorated", "isEnabled", "isFocused", "isFullscreen", "isMaximizable",
                     "isMaximized", "isMinimizable", "isResizable"):
            self.assertIsInstance(results["window_" + name]["ok"], bool, name)
        # The released image: whichever way it went, its id is gone.
        self.assertRegex(results["dispose"]["err"], r"^resource id \d+ not found$")
        self.assertRegex(results["resources_close"]["err"], r"^resource id \d+ not found$")
        self.assertEqual(results["resources_close"]["command"], "plugin:resources|close")

    def assertEveryWrapperCalled(self, api, names):
        """Every function and method of the package has a case named after it."""
        self.assertGreater(len(api), 80)
        missing = []
        for entry in api:
            parts = entry.split(".")
            if len(parts) == 1:
                prefixes = [parts[0]]
            elif len(parts) == 2:
                prefixes = ["%s_%s" % (parts[0], parts[1])]
            else:
                prefixes = ["%s_%s" % (parts[0], parts[2]), "%s_%s_%s" % tuple(parts)]
            if not any(n.startswith(p) for n in names for p in prefixes):
                missing.append(entry)
        self.assertEqual(missing, [])


if __name__ == "__main__":
    unittest.main()
