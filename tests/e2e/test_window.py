"""The main window: start address, title, size, icon, profile, shortcuts, drops and exits."""

import os
import subprocess
import unittest

from harness import E2ETestCase, START_PATH, wait_for, xdotool

HERE = os.path.dirname(os.path.abspath(__file__))
BAD_URL_BINARY = os.environ.get("QUILLORA_E2E_BAD_URL_BINARY", "")
DRAG_SOURCE = os.environ.get("QUILLORA_E2E_DRAG_SOURCE", "")



class MainWindowTest(E2ETestCase):
    root_page = "window.html"

    def test_first_request_title_size_icon_position_and_close(self):
        program = self.launch()
        report = self.service.next_report()
        # The first request is the start address exactly: path and query, no "index.html".
        method, path, _ = self.service.requests[0]
        self.assertEqual((method, path), ("GET", START_PATH))
        self.assertEqual(report["href"], self.service.origin + START_PATH)

        x = self.x()
        window = x.wait_window("Quillora", pid=program.proc.pid)
        geometry = x.geometry(window)
        self.assertEqual((geometry["width"], geometry["height"]), (800, 600))
        self.assertEqual((report["innerWidth"], report["innerHeight"]), (800, 600))
        # Nothing centres the window: with no window manager it stays where X puts it.
        self.assertEqual((geometry["x"], geometry["y"]), (0, 0))

        icon = window.get_full_property(x.d.intern_atom("_NET_WM_ICON"), 0)
        self.assertIsNotNone(icon, "the window has no icon")
        self.assertEqual(list(icon.value[:2]), [32, 32])
        self.assertEqual(len(icon.value), 2 + 32 * 32)

        x.close_window(window)
        self.assertExitsWith(program, 0)

    def test_scale_two_doubles_the_physical_client_area(self):
        program = self.launch(env={"GDK_SCALE": "2"})
        report = self.service.next_report()
        x = self.x()
        window = x.wait_window("Quillora", pid=program.proc.pid)
        geometry = x.geometry(window)
        self.assertEqual((geometry["width"], geometry["height"]), (1600, 1200))
        self.assertEqual((report["innerWidth"], report["innerHeight"]), (800, 600))
        self.assertEqual(report["devicePixelRatio"], 2)

    def test_profile_persists_and_a_second_process_gets_its_own_window(self):
        def set_cookie(handler):
            handler._send(200, "<!doctype html><script>fetch('/report',{method:'POST',"
                               "body:JSON.stringify({cookie:document.cookie,"
                               "storage:localStorage.getItem('k')})})"
                               ";localStorage.setItem('k','kept');</script>",
                          headers=[("Set-Cookie", "session=signed-in; Max-Age=86400; Path=/")])
        self.service.routes["/"] = set_cookie

        first = self.launch()
        # A fresh profile: the first request carries no cookie and the page finds no storage.
        self.assertEqual(self.service.next_report()["storage"], None)
        self.assertIsNone(self.service.requests[0][2].get("Cookie"))
        x = self.x()
        first_window = x.wait_window("Quillora", pid=first.proc.pid)
        profile = os.path.join(self.home, ".local", "share", "com.build-test-kelo.app")

        # The engine's storage is not safe for two processes that open it within moments of a
        # write: a second process that opened the store before the first one's write reached
        # it, and then closed, took the stored items with it (docs/settings.md). A person
        # starts the second window later than that; so does this test.
        def stored_on_disk():
            folder = os.path.join(profile, "localstorage")
            if not os.path.isdir(folder):
                return False
            for name in os.listdir(folder):
                with open(os.path.join(folder, name), "rb") as f:
                    if "kept".encode("utf-16-le") in f.read():
                        return True
            return False
        wait_for(stored_on_disk, what="the first process's stored item on disk")

        # A second launch while the first runs: an independent process and window, same profile.
        second = self.launch()
        second_window = x.wait_window("Quillora", pid=second.proc.pid)
        self.assertNotEqual(first_window.id, second_window.id)
        self.service.next_report()

        x.close_window(second_window)
        self.assertExitsWith(second, 0)
        x.close_window(first_window)
        self.assertExitsWith(first, 0)

        self.assertTrue(os.path.isdir(profile), "no profile folder at " + profile)

        third = self.launch()
        again = self.service.next_report()
        self.assertEqual(again, {"cookie": "session=signed-in", "storage": "kept"})
        cookie_headers = [h.get("Cookie") for m, p, h in self.service.requests if p == START_PATH]
        self.assertEqual(cookie_headers[-1], "session=signed-in")
        x.close_window(x.wait_window("Quillora", pid=third.proc.pid))
        self.assertExitsWith(third, 0)

    def test_zoom_and_developer_tools_shortcuts_do_nothing(self):
        program = self.launch()
        before = self.service.next_report()
        x = self.x()
        window = x.wait_window("Quillora", pid=program.proc.pid)
        wid = str(window.id)
        xdotool(self.display, "mousemove", "--window", wid, "400", "300")
        xdotool(self.display, "click", "--window", wid, "1")
        for keys in ("ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0", "ctrl+shift+i", "F12"):
            xdotool(self.display, "key", "--window", wid, keys)
        xdotool(self.display, "keydown", "ctrl")
        xdotool(self.display, "click", "4")
        xdotool(self.display, "click", "4")
        xdotool(self.display, "keyup", "ctrl")
        wheel = self.service.next_report()
        self.assertEqual(wheel["event"], "ctrl-wheel")
        xdotool(self.display, "key", "--window", wid, "F2")
        after = wait_for(lambda: self._report_with_event("again"), what="report after keys")
        for field in ("innerWidth", "innerHeight", "devicePixelRatio", "visualScale"):
            self.assertEqual(after[field], before[field], field)
        # No inspector window appeared.
        self.assertIsNone(x.find_window("Web Inspector"))
        self.assertEqual(program.proc.poll(), None)

    def _report_with_event(self, event):
        report = self.service.next_report()
        return report if report.get("event") == event else None

    @unittest.skipUnless(DRAG_SOURCE, "no drag source helper built")
    def test_dropping_a_file_does_not_navigate(self):
        program = self.launch()
        self.service.next_report()
        x = self.x()
        window = x.wait_window("Quillora", pid=program.proc.pid)
        dropped = os.path.join(self.home, "dropped.txt")
        with open(dropped, "w") as f:
            f.write("dropped")
        count = len(self.service.requests)
        subprocess.run([DRAG_SOURCE, dropped, "400", "300"], check=True, timeout=30,
                       env=dict(os.environ, DISPLAY=self.display.name))
        xdotool(self.display, "key", "--window", str(window.id), "F2")
        report = wait_for(lambda: self._report_with_event("again"), what="report after drop")
        self.assertEqual(report["href"], self.service.origin + START_PATH)
        self.assertEqual(program.proc.poll(), None)
        del count


class StartupFailureTest(E2ETestCase):
    def test_unparsable_start_address_ends_with_101_and_no_window(self):
        if not BAD_URL_BINARY:
            self.skipTest("no bad-address build")
        program = self.launch(binary=BAD_URL_BINARY)
        self.assertExitsWith(program, 101)
        lines = program.stderr().splitlines()
        self.assertGreaterEqual(len(lines), 2, lines)
        self.assertIn("generated Nib context creation", lines[-2])
        self.assertIn("is not an absolute URL", lines[-2])
        self.assertEqual(lines[-1], "the generated Nib `Context` panicked during creation")
        self.assertEqual(self.service.requests, [])
        self.assertIsNone(self.x().find_window("Quillora"))

    def test_no_display_ends_with_101_and_a_fatal_report(self):
        program = self.launch(env={"DISPLAY": ":7999"})
        self.assertExitsWith(program, 101)
        err = program.stderr()
        self.assertRegex(err, r"fatal error in thread 'main' at src/[\w/]+\.cpp:\d+: "
                              r"error while running Nib application: ")


if __name__ == "__main__":
    unittest.main()
