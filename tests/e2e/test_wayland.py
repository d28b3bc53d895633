"""The program in a Wayland session: GDK_BACKEND=wayland, no DISPLAY, under Debian's weston.

What the program asks of the compositor (titles, app ids, transient parents, window
geometry, the size and scale of its pictures) is read from weston's protocol log (see
wayland.py). Weston's headless backend has no seat and no way to inject input, so nothing
here is clicked or typed: buttons in the page and in the program's own windows (the title
bar's close button included) are pressed through the accessibility bus, as a screen reader
does. Key presses are covered under Xvfb (test_accessibility.py).
"""

import glob
import os
import shutil
import threading
import unittest

from accessibility import WithAccessibilityBus
from harness import E2ETestCase, REMOTE_PORT, START_PATH, Service, wait_for
from test_bridge import CSP_BLOCKING_THE_SCHEME, FALLBACK_WARNING, GREETING, page_route
from wayland import Compositor

HERE = os.path.dirname(os.path.abspath(__file__))
DESKTOP_ENTRY = glob.glob(os.path.join(HERE, "..", "..", "packaging", "linux", "*.desktop"))[0]


class WaylandTestCase(WithAccessibilityBus, E2ETestCase):
    scale = 1

    def make_display(self):
        if shutil.which("weston") is None:
            self.skipTest("weston is not installed")
        return Compositor(os.path.join(self.home, "runtime"), scale=self.scale,
                          width=1024 * self.scale, height=800 * self.scale)

    def toplevel(self, title, parent=None):
        """The live toplevel titled `title` (its title may start so), once there is one and the
        compositor knows its window geometry (a pop-up can get its title first)."""
        def found():
            for toplevel in self.display.toplevels():
                if (not toplevel.destroyed and toplevel.title is not None
                        and toplevel.title.startswith(title) and toplevel.geometry is not None):
                    return toplevel
            return None
        return wait_for(found, what="a Wayland window titled " + title)

    def press(self, role, name, inside=None):
        node = self.a11y.wait_node(self.program.proc.pid, role=role, name=name, inside=inside,
                                   what="%s %r" % (role, name))
        self.a11y.act(node)

    def document_size(self):
        """The page's size in the window, as the accessibility bus reports it."""
        document = self.a11y.wait_node(self.program.proc.pid, role="document web",
                                       what="the document")
        return document["size"]

    def close_main_window(self):
        """Presses the close button of the window's title bar (drawn by GTK on Wayland)."""
        self.press("push button", "Close", inside=("frame", "Quillora"))


class WaylandWindowTest(WaylandTestCase):
    root_page = "wayland_window.html"

    def test_title_app_id_size_start_page_and_close(self):
        program = self.start()
        report = self.service.next_report()
        self.assertEqual(self.service.requests[0][:2], ("GET", START_PATH))
        self.assertEqual(report["href"], self.service.origin + START_PATH)
        self.assertEqual((report["innerWidth"], report["innerHeight"], report["devicePixelRatio"]),
                         (800, 600, 1))

        main = self.toplevel("Quillora")
        self.assertEqual(main.title, "Quillora")
        self.assertIsNone(main.parent)
        # Docks match the window to its desktop entry by the app id.
        entry_name = os.path.basename(DESKTOP_ENTRY)[:-len(".desktop")]
        self.assertEqual(main.app_id, entry_name)
        with open(DESKTOP_ENTRY) as f:
            self.assertIn("StartupWMClass=%s\n" % main.app_id, f.read())
        # GTK draws the title bar itself: the window is 800 wide and the title bar taller.
        width, height = main.geometry[2:]
        self.assertEqual(width, 800)
        self.assertGreater(height, 600)
        # The page fills the window below the title bar: 800 by 600.
        self.assertEqual(self.document_size(), [800, 600])

        self.close_main_window()
        self.assertExitsWith(program, 0)



class WaylandStartupFailureTest(WaylandTestCase):
    def test_no_compositor_ends_with_101_and_a_report_naming_the_wayland_display(self):
        program = self.launch(env={"WAYLAND_DISPLAY": "wayland-nowhere"})
        self.assertExitsWith(program, 101)
        self.assertRegex(program.stderr(), r"error while running Nib application: "
                                           r".*WAYLAND_DISPLAY=wayland-nowhere")


class WaylandScaleTwoTest(WaylandTestCase):
    root_page = "wayland_window.html"
    scale = 2

    def test_800_by_600_logical_is_1600_by_1200_pixels(self):
        self.start()
        report = self.service.next_report()
        self.assertEqual((report["innerWidth"], report["innerHeight"], report["devicePixelRatio"]),
                         (800, 600, 2))
        main = self.toplevel("Quillora")
        self.assertEqual(main.geometry[2], 800)
        self.assertEqual(self.document_size(), [800, 600])
        # Its pictures are drawn at twice that: 1600 pixels for the page's 800, and the
        # shadows GTK draws around the window doubled as well.
        self.assertEqual(main.buffer_scale, 2)
        self.assertEqual(main.buffer_size[0], 2 * (800 + 2 * main.geometry[0]))


class WaylandBridgeTest(WaylandTestCase):
    root_page = "greet_transports.html"

    def test_greet_over_both_transports(self):
        self.service.routes["/greet-over-messages"] = page_route("greet_transports.html",
                                                                 [CSP_BLOCKING_THE_SCHEME])
        self.start()
        over_scheme = self.service.next_report()
        over_messages = self.service.next_report()
        for report, path, fallback in [(over_scheme, "/", False),
                                       (over_messages, "/greet-over-messages", True)]:
            with self.subTest(path):
                self.assertEqual(report["path"], path)
                self.assertEqual(report["result"], {"ok": GREETING % "Ada"})
                self.assertEqual(any(FALLBACK_WARNING in w for w in report["warnings"]), fallback,
                                 report["warnings"])
        self.assertIsNone(self.program.proc.poll())


class WaylandPopupTest(WaylandTestCase):
    root_page = "popup_opener.html"

    def setUp(self):
        super().setUp()
        self.remote = remote = Service(port=REMOTE_PORT)
        self.addCleanup(remote.close)
        # The sign-in page waits here until the test has looked at its window.
        self.proceed = threading.Event()
        self.addCleanup(self.proceed.set)

        def wait_to_proceed(handler):
            self.proceed.wait(60)
            handler._send(200, "", "text/plain")
        remote.routes["/proceed"] = wait_to_proceed

    def open_popup(self):
        """Starts the program and presses the page's button; returns the main window's and the
        pop-up's toplevels."""
        self.start()
        main = self.toplevel("Quillora")
        # A press through the accessibility bus is a user's gesture: the pop-up may open.
        self.press("push button", "sign in")
        self.assertEqual(self.service.next_report(), {"opened": True})
        popup_report = self.service.next_report()
        self.assertTrue(popup_report["hasOpener"])
        self.assertEqual((popup_report["width"], popup_report["height"]), (420, 480))
        # An http page's pop-up names its origin, marked as not secure.
        popup = self.toplevel("Not secure: Sign in to the test service (%s)" % self.remote.origin)
        return main, popup

    def test_a_pressed_button_opens_a_popup_above_its_opener_that_the_page_closes(self):
        main, popup = self.open_popup()
        # It cannot be placed on Wayland: it is transient for its opener, which keeps it above.
        self.assertEqual(popup.parent, main)
        self.assertEqual(popup.app_id, main.app_id)
        self.assertEqual(popup.geometry[2], 420)
        self.proceed.set()

        done = self.service.next_report()
        self.assertTrue(done["nonceMatches"], done)
        self.assertTrue(done["closed"])
        wait_for(lambda: self.display.toplevels()[popup.index].destroyed,
                 what="the pop-up's window to go")
        self.assertFalse(self.display.toplevels()[main.index].destroyed)
        self.assertIsNone(self.program.proc.poll())

    def test_closing_the_opener_closes_its_popup_and_ends_the_program(self):
        main, popup = self.open_popup()
        self.close_main_window()
        self.assertExitsWith(self.program, 0)
        toplevels = self.display.toplevels()
        self.assertTrue(toplevels[popup.index].destroyed)
        self.assertTrue(toplevels[main.index].destroyed)


class WaylandDownloadAndPromptTest(WaylandTestCase):
    """The program's own windows: the Downloads window and a permission prompt."""

    root_page = "downloads.html"

    def test_a_download_and_the_downloads_window_above_its_page(self):
        downloads = iter(["/files/notes.txt"])
        self.service.routes["/next-download"] = lambda handler: handler._send(
            200, next(downloads, ""), "text/plain")
        self.service.routes["/files/notes.txt"] = lambda handler: handler._send(
            200, "notes\n", "application/octet-stream",
            [("Content-Disposition", 'attachment; filename="notes.txt"')])
        self.start()
        main = self.toplevel("Quillora")
        downloads = self.toplevel("Downloaded notes.txt")
        self.assertEqual(downloads.parent, main)
        with open(os.path.join(self.home, "notes.txt")) as f:
            self.assertEqual(f.read(), "notes\n")
        self.close_main_window()
        self.assertExitsWith(self.program, 0)

    def test_a_permission_prompt_above_its_page_answered_by_its_block_button(self):
        self.service.root_page = "accessible.html"
        self.start()
        self.assertEqual(self.service.next_report(), {"ready": True})
        main = self.toplevel("Quillora")
        self.press("push button", "Share my location")
        prompt = self.toplevel("Permission request")
        self.assertEqual(prompt.parent, main)
        self.press("push button", "Block", inside=("alert", "Permission request"))
        self.assertEqual(self.service.next_report(), {"located": "error 1"})
        with open(os.path.join(self.home, ".local", "share", "com.build-test-kelo.app",
                               "site-permissions")) as f:
            self.assertEqual(f.read(), "block geolocation %s\n" % self.service.origin)


if __name__ == "__main__":
    unittest.main()
