"""The web platform a hosted service expects of the window: pop-ups, permission prompts,
downloads, desktop notifications, and the engine's own dialogs and pickers.

Prompts are answered the way a user does, with X input; notifications go to a stand-in
notification service on a test session bus.
"""

import threading
import unittest

from harness import E2ETestCase, REMOTE_PORT, Service, wait_for, xdotool


def process_windows(x, pid):
    """The process's viewable top-level windows, by title."""
    from Xlib import X as XC
    net_pid = x.d.intern_atom("_NET_WM_PID")
    net_name = x.d.intern_atom("_NET_WM_NAME")
    found = {}
    for window in x.root.query_tree().children:
        try:
            prop = window.get_full_property(net_pid, 0)
            if not prop or prop.value[0] != pid or window.get_attributes().map_state != XC.IsViewable:
                continue
            name = window.get_full_property(net_name, 0)
            found[name.value.decode("utf-8") if name else window.get_wm_name()] = window
        except Exception:
            continue
    return found


class WebPlatformTestCase(E2ETestCase):
    def click(self, window, x, y):
        """Clicks at (x, y) of `window`'s client area."""
        geometry = self.xd.geometry(window)
        xdotool(self.display, "mousemove", str(geometry["x"] + x), str(geometry["y"] + y))
        xdotool(self.display, "click", "1")

    def start(self, env=None):
        self.program = self.launch(env=env)
        self.xd = self.x()
        self.window = self.xd.wait_window("Quillora", pid=self.program.proc.pid)
        return self.window


class PopupTest(WebPlatformTestCase):
    root_page = "popup_opener.html"

    def setUp(self):
        super().setUp()
        self.remote = Service(port=REMOTE_PORT)
        self.addCleanup(self.remote.close)
        # The sign-in page waits here until the test has looked at its window.
        self.proceed = threading.Event()
        self.addCleanup(self.proceed.set)

        def proceed(handler):
            self.proceed.wait(60)
            handler._send(200, "", "text/plain")
        self.remote.routes["/proceed"] = proceed

    def test_sign_in_round_trip_through_a_popup_without_the_bridge(self):
        window = self.start()
        pid = self.program.proc.pid
        # A new-tab link the link script leaves alone opens nothing here.
        self.click(window, 50, 50)
        self.click(window, 400, 400)
        self.assertEqual(self.service.next_report(), {"opened": True})

        popup = self.service.next_report()
        self.assertEqual(popup["where"], "popup")
        self.assertTrue(popup["hasOpener"])
        # The bridge scheme does not answer the pop-up.
        self.assertEqual(popup["scheme"], "failed")
        # The size the opener asked for.
        self.assertEqual((popup["width"], popup["height"]), (420, 480))
        # Its own window, titled as its page, beside the main window.
        windows = wait_for(lambda: process_windows(self.xd, pid) if len(process_windows(self.xd, pid)) == 2 else None,
                           what="the pop-up window")
        self.assertEqual(set(windows), {"Quillora", "Sign in to the test service"})
        geometry = self.xd.geometry(windows["Sign in to the test service"])
        self.assertEqual((geometry["width"], geometry["height"]), (420, 480))
        self.proceed.set()

        done = self.service.next_report()
        self.assertTrue(done["nonceMatches"], done)
        self.assertEqual(done["origin"], self.remote.origin)
        self.assertTrue(done["closed"])
        # What the pop-up posted on the opener's message channel was not taken.
        self.assertFalse(done["heardPopup"])
        # Closed by its own script; the main window stays, and no other window ever opened.
        wait_for(lambda: set(process_windows(self.xd, pid)) == {"Quillora"}, what="the pop-up to go")
        self.assertIsNone(self.program.proc.poll())


if __name__ == "__main__":
    unittest.main()
