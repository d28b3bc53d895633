"""What a screen reader user meets: the page and the program's own windows over AT-SPI, and
the permission prompt and the Downloads window used with the keyboard alone.

Under Xvfb, where keys can be pressed (xdotool); the accessible tree is read over the
accessibility bus of a session bus of the test's own (accessibility.py). The same tree is
what the Wayland tests press their buttons through (test_wayland.py).
"""

import os
import queue
import threading
import unittest

from accessibility import WithAccessibilityBus, find, walk
from harness import E2ETestCase, wait_for, xdotool

PROMPT = ("alert", "Permission request")
STORE = os.path.join(".local", "share", "com.build-test-kelo.app", "site-permissions")


class AccessibleTestCase(WithAccessibilityBus, E2ETestCase):
    root_page = "accessible.html"

    def tree(self):
        return self.a11y.tree(self.program.proc.pid)

    def node(self, what="a node", **match):
        return self.a11y.wait_node(self.program.proc.pid, what=what, **match)

    def press(self, role, name, inside=None):
        self.a11y.act(self.node(role=role, name=name, inside=inside, what=name))

    def key(self, key):
        xdotool(self.display, "key", key)

    def focused_button(self, inside):
        """The name of the push button under `inside` that has the keyboard focus, if any."""
        node = find(self.tree(), role="push button", state="focused", inside=inside)
        return node["name"] if node else None

    def tab_to(self, name, inside):
        """Presses Tab until the button `name` has the focus; returns the buttons the focus
        went through on the way (None: none had it yet)."""
        seen = [self.focused_button(inside)]
        for _ in range(6):
            if seen[-1] == name:
                return seen
            before = seen[-1]
            self.key("Tab")
            seen.append(wait_for(lambda: (lambda now: now if now not in (None, before) else None)(
                self.focused_button(inside)), what="the focus to move on from %s" % before))
        self.fail("Tab never reached %s: %r" % (name, seen))

    def store(self):
        path = os.path.join(self.home, STORE)
        if not os.path.exists(path):
            return ""
        with open(path) as f:
            return f.read()


class AccessibleTreeTest(AccessibleTestCase):
    def test_window_document_text_and_button_with_their_names_and_roles(self):
        self.start()
        self.assertEqual(self.service.next_report(), {"ready": True})
        window = self.node(role="frame", name="Quillora", what="the window")
        document = wait_for(lambda: find(self.tree(), role="document web", name="Accessible page",
                                         inside=("frame", "Quillora")), what="the document")
        self.assertIn("showing", window["states"])
        nodes = list(walk([document]))
        heading = find(nodes, role="heading", name="Reading list")
        self.assertIsNotNone(heading, [(n["role"], n["name"]) for n in nodes])
        texts = [n["text"] for n in nodes if n["text"]]
        self.assertIn("Three chapters are waiting for you.", texts)
        button = find(nodes, role="push button", name="Share my location")
        self.assertIsNotNone(button)
        self.assertIn("focusable", button["states"])
        self.assertTrue(button["actions"], "the button offers no action")

        # The prompt its press opens says what it is, and its text names the site and the
        # permission.
        self.a11y.act(button)
        prompt = self.node(role=PROMPT[0], name=PROMPT[1], what="the prompt")
        self.assertIn("%s wants to know your location" % self.service.origin,
                      [n["text"] for n in walk([prompt])])
        self.assertEqual(prompt["description"], "%s wants to know your location" % self.service.origin)
        buttons = [n["name"] for n in walk([prompt]) if n["role"] == "push button"]
        self.assertEqual(sorted(buttons), ["Allow", "Block"])


class PromptKeyboardTest(AccessibleTestCase):
    def test_tab_reaches_allow_and_block_enter_and_space_answer_escape_refuses_once(self):
        self.start()
        self.service.next_report()
        origin = self.service.origin
        for button, keys, remembered in [
            ("Share my location", ["Escape"], ""),
            ("Turn on notifications", ["Block", "Return"], "block notifications %s\n" % origin),
            ("Share my location", ["Allow", "space"],
             "block notifications %s\nallow geolocation %s\n" % (origin, origin)),
        ]:
            with self.subTest(button=button, keys=keys):
                self.press("push button", button)
                self.node(role=PROMPT[0], name=PROMPT[1], what="the prompt")
                # Both answers can be reached from the keyboard, whichever has the focus first.
                visited = self.tab_to("Allow", PROMPT) + self.tab_to("Block", PROMPT)
                self.assertLessEqual({"Allow", "Block"}, set(visited))
                if keys[0] != "Escape":
                    self.tab_to(keys[0], PROMPT)
                self.key(keys[-1])
                outcome = self.service.next_report()
                if keys[0] == "Allow":
                    # Allowed; whether a position is found is up to the machine.
                    self.assertNotEqual(outcome, {"located": "error 1"})
                else:
                    self.assertIn(outcome, [{"located": "error 1"}, {"notifications": "denied"}])
                self.assertEqual(self.store(), remembered)
                # The page starts over for the next question.
                self.assertEqual(self.service.next_report(), {"ready": True})
                self.assertIsNone(find(self.tree(), role=PROMPT[0], name=PROMPT[1]))


class DownloadsKeyboardTest(AccessibleTestCase):
    root_page = "downloads.html"

    def test_the_downloads_buttons_are_named_for_their_file_and_work_from_the_keyboard(self):
        downloads = queue.Queue()
        release = threading.Event()
        self.addCleanup(release.set)
        self.addCleanup(downloads.put, "")
        self.service.routes["/next-download"] = lambda handler: handler._send(
            200, downloads.get(timeout=120), "text/plain")

        def held(handler):
            handler.send_response(200)
            handler.send_header("Content-Type", "application/octet-stream")
            handler.send_header("Content-Disposition", 'attachment; filename="big.iso"')
            handler.send_header("Content-Length", "300000")
            handler.end_headers()
            handler.wfile.write(b"y" * 150000)
            handler.wfile.flush()
            release.wait(60)
        self.service.routes["/files/big.iso"] = held
        downloads.put("/files/big.iso")
        self.start()

        window = wait_for(lambda: [w for w in self.tree()[0]["children"] if w["role"] == "frame"
                                   and w["name"].startswith("Downloading big.iso")] if self.tree() else None,
                          what="the Downloads window")[0]
        inside = ("frame", window["name"])
        names = [n["name"] for n in walk([window]) if n["role"] == "push button"]
        self.assertEqual(names, ["Cancel big.iso", "Open big.iso", "Show big.iso in its folder"])

        # The user comes to the window (there is no window manager here to do it on a click).
        from Xlib import X as XC
        from harness import X
        xd = X(self.display)
        self.addCleanup(xd.close)
        native = xd.wait_window(window["name"], pid=self.program.proc.pid)
        native.set_input_focus(XC.RevertToParent, XC.CurrentTime)
        xd.d.sync()
        self.tab_to("Cancel big.iso", inside)
        self.key("space")
        self.node(role="frame", name="Download cancelled: big.iso", what="the cancelled download")
        self.assertEqual([n for n in os.listdir(self.home) if n.startswith("big")], [])


if __name__ == "__main__":
    unittest.main()
