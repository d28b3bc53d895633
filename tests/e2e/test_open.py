"""External links and plugin:shell|open: what reaches the system's default handler.

The program runs with a temporary home in which a recording handler is the default for
http, https, mailto and tel addresses (a desktop file and mimeapps.list under the home's
XDG folders), and in which fake "firefox" and "google-chrome" programs come first on PATH.
Each records its name and arguments to a file, so the tests see exactly what the real GIO
default-handler lookup and the program start handed over. Nothing outside the temporary
home is read or changed: HOME and every XDG folder point into it, and the session bus
address points at nothing.
"""

import json
import os
import unittest
import urllib.parse

from harness import E2ETestCase, REMOTE_PORT, Service, wait_for, xdotool

VALIDATION_ERROR = ("Scoped command argument at position 0 was found, but failed regex validation "
                    "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+")

RECORDER = """#!/bin/sh
# Records how it was started: its name, then each argument, NUL-separated.
out="{records}/$(date +%s%N)-$$"
printf '%s\\0' "$(basename "$0")" "$@" > "$out.part" && mv "$out.part" "$out.rec"
"""

DESKTOP_FILE = """[Desktop Entry]
Type=Application
Name=Quillora test handler
Exec={program} %u
NoDisplay=true
"""

SCHEMES = ("http", "https", "mailto", "tel")



def viewable_windows(x, pid):
    """How many viewable top-level windows the process has."""
    from Xlib import X as XC
    net_pid = x.d.intern_atom("_NET_WM_PID")
    count = 0
    for window in x.root.query_tree().children:
        try:
            prop = window.get_full_property(net_pid, 0)
            if prop and prop.value[0] == pid and window.get_attributes().map_state == XC.IsViewable:
                count += 1
        except Exception:
            continue
    return count


class OpenTestCase(E2ETestCase):
    # The schemes the recording handler is the default for.
    schemes = SCHEMES

    def setUp(self):
        super().setUp()
        self.records = os.path.join(self.home, "records")
        self.bin = os.path.join(self.home, "bin")
        os.makedirs(self.records)
        os.makedirs(self.bin)
        recorder = RECORDER.format(records=self.records)
        for name in ("default-handler", "firefox", "google-chrome"):
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(recorder)
            os.chmod(path, 0o755)
        # The same folders the harness gives the program as XDG_DATA_HOME and XDG_CONFIG_HOME.
        applications = os.path.join(self.home, ".local", "share", "applications")
        config = os.path.join(self.home, ".config")
        os.makedirs(applications)
        os.makedirs(config)
        with open(os.path.join(applications, "quillora-test-handler.desktop"), "w") as f:
            f.write(DESKTOP_FILE.format(program=os.path.join(self.bin, "default-handler")))
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for scheme in self.schemes:
                f.write("x-scheme-handler/%s=quillora-test-handler.desktop\n" % scheme)

    def launch_isolated(self):
        return self.launch(env={
            "PATH": self.bin + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.home, "no-bus"),
        })

    def opened(self):
        """What reached the handlers so far: (program, arguments...) tuples, sorted."""
        seen = []
        for name in os.listdir(self.records):
            if name.endswith(".rec"):
                with open(os.path.join(self.records, name), "rb") as f:
                    seen.append(tuple(f.read().decode("utf-8").split("\0")[:-1]))
        return sorted(seen)

    def wait_opened(self, expected):
        expected = sorted(expected)
        try:
            wait_for(lambda: len(self.opened()) >= len(expected), what="the handlers")
        finally:
            self.assertEqual(self.opened(), expected)


class LinkTest(OpenTestCase):
    root_page = "open_links.html"

    def test_new_tab_links_reach_the_default_handler_and_the_window_stays(self):
        program = self.launch_isolated()
        scripted = self.service.next_report()
        start = scripted["href"]
        page = self.service.origin + "/pages/"
        # Clicks the page made itself: cancelled exactly when the link qualifies.
        self.assertEqual(scripted["clicks"], [
            {"id": "relative", "prevented": True},
            {"id": "mail", "prevented": True},
            {"id": "tel", "prevented": True},
            {"id": "span-inner", "prevented": True},
            {"id": "prevented", "prevented": True},
            # Sent and refused by the open operation: still cancelled, nothing opens.
            {"id": "plus", "prevented": True},
            {"id": "no-target", "prevented": False},
            {"id": "self", "prevented": False},
            {"id": "caps", "prevented": False},
            {"id": "file", "prevented": False},
            {"id": "ftp", "prevented": False},
            # The page stopped this one before it reached the body.
            {"id": "stopped", "prevented": False, "stopped": True},
            {"id": "dynamic", "prevented": True},
            # The nearest link has no target; the qualifying one around it is not considered.
            {"id": "inner", "prevented": False},
            # Forms are not links.
            {"id": "submit", "prevented": False},
        ])
        self.assertEqual(scripted["focused"], "keyboard")

        x = self.x()
        window = str(x.wait_window("Quillora", pid=program.proc.pid).id)
        rects = scripted["rects"]
        # Real input, one event at a time: each is reported before the next is made.
        # A link activated from the keyboard produces a click too.
        xdotool(self.display, "key", "--window", window, "Return")
        real = [self.service.next_report()]
        for target, button in (("mouse", "1"), ("image-inner", "1"), ("no-target", "1"),
                               ("middle", "2")):
            xdotool(self.display, "mousemove", "--window", window,
                    str(rects[target]["x"]), str(rects[target]["y"]))
            xdotool(self.display, "click", button)
            real.append(self.service.next_report())
        self.assertEqual([r["clicks"] for r in real], [
            [{"id": "keyboard", "prevented": True}],
            [{"id": "mouse", "prevented": True}],
            [{"id": "image-inner", "prevented": True}],
            [{"id": "no-target", "prevented": False}],
            # The middle button gives no click, so nothing intercepts it.
            [],
        ])
        self.assertEqual(real[-1]["others"], [{"type": "auxclick", "id": "middle", "button": 1}])
        # The window never left the page.
        self.assertEqual(real[-1]["href"], start)

        handler = "default-handler"
        self.wait_opened([
            (handler, "https://example.com/mouse%20path?q=1#top"),
            (handler, "https://example.com/image"),
            (handler, "https://example.com/keyboard"),
            (handler, page + "elsewhere.html"),
            (handler, "mailto:someone@example.com?subject=Hi"),
            (handler, "tel:4930123456"),
            (handler, "https://example.com/span"),
            (handler, "https://example.com/prevented"),
            (handler, "https://example.com/dynamic"),
        ])
        # No second window opened.
        self.assertEqual(viewable_windows(x, program.proc.pid), 1)


class RequestTest(OpenTestCase):
    # No handler for tel: addresses here, to see the system's failure.
    schemes = ("http", "https", "mailto")

    def run_requests(self, requests):
        """Loads open_invoke.html with `requests` and returns how each one settled."""
        fragment = urllib.parse.quote(json.dumps(requests))

        def page(handler):
            handler.send_response(302)
            handler.send_header("Location", "/pages/open_invoke.html#" + fragment)
            handler.send_header("Content-Length", "0")
            handler.end_headers()
        self.service.routes["/"] = page
        self.launch_isolated()
        return self.service.next_report()["results"]

    def test_open_requests_resolve_null_or_reject_with_their_text(self):
        unknown = "invalid args `with` for command `open`: unknown program "
        quoted = 'https://example.com/a b"c\\ d'
        results = self.run_requests([
            {"path": "https://example.com/invoked?a=1#b"},
            {"path": "mailto:someone@example.com", "with": None},
            {"path": "https://example.com/named", "with": "Firefox"},
            {"path": quoted, "with": "chrome"},
            {"path": "tel:+4930123456"},
            {"path": "file:///etc/passwd"},
            {"path": "https://a"},
            {"path": "HTTPS://example.com/"},
            {"path": "file:///etc/passwd", "with": "firefox"},
            {"path": "https://example.com/", "with": "Netscape Navigator"},
            {"path": "file:///etc/passwd", "with": "sh"},
            {},
            {"path": 5},
            {"path": "https://example.com/", "with": 1},
            {"path": "https://example.com/nobody", "with": "safari"},
            {"path": "tel:4930123456"},
        ])
        self.assertEqual(results, [
            {"ok": None},
            {"ok": None},
            {"ok": None},
            {"ok": None},
            {"error": VALIDATION_ERROR},
            {"error": VALIDATION_ERROR},
            {"error": VALIDATION_ERROR},
            {"error": VALIDATION_ERROR},
            {"error": VALIDATION_ERROR},
            {"error": unknown + "Netscape Navigator"},
            {"error": unknown + "sh"},
            {"error": "invalid args `path` for command `open`: command open missing required key path"},
            {"error": "invalid args `path` for command `open`: invalid type: integer `5`, "
                      "expected a borrowed string"},
            {"error": "invalid args `with` for command `open`: invalid type: integer `1`, "
                      "expected a string"},
            # Nothing named safari is installed here: the system's error reaches the page.
            {"error": "Scoped shell IO error: No such file or directory (os error 2)"},
            # GIO finds no default handler for the scheme.
            {"error": "Scoped shell IO error: Operation not supported (os error 95)"},
        ])
        self.wait_opened([
            ("default-handler", "https://example.com/invoked?a=1#b"),
            ("default-handler", "mailto:someone@example.com"),
            ("firefox", "https://example.com/named"),
            # One argument, spaces, quotation marks and backslashes unchanged.
            ("google-chrome", quoted),
        ])


class RemotePageTest(OpenTestCase):
    def test_a_remote_page_cannot_open_anything(self):
        remote = Service(port=REMOTE_PORT, root_page="open_remote.html")
        self.addCleanup(remote.close)

        def leave(handler):
            handler.send_response(302)
            handler.send_header("Location", remote.origin + "/pages/open_remote.html")
            handler.send_header("Content-Length", "0")
            handler.end_headers()
        self.service.routes["/"] = leave
        self.launch_isolated()
        report = remote.next_report()
        self.assertEqual(report["href"], remote.origin + "/pages/open_remote.html")
        self.assertEqual(report["direct"],
                         {"error": "Command plugin:shell|open not allowed by ACL"})
        # The link script still sends and cancels: the link neither navigates nor opens.
        self.assertEqual(report["clicks"], [{"id": "link", "prevented": True}])
        self.assertEqual(self.opened(), [])


if __name__ == "__main__":
    unittest.main()
