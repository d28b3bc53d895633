"""The web platform a hosted service expects of the window: pop-ups, permission prompts,
downloads, desktop notifications, and the engine's own dialogs and pickers.

Prompts are answered the way a user does, with X input; notifications go to a stand-in
notification service on a test session bus.
"""

import json
import os
import queue
import socket
import subprocess
import threading
import unittest

from harness import E2ETestCase, REMOTE_PORT, Service, wait_for, xdotool


PROMPT_TITLE = "Permission request"
WHITE = (255, 255, 255)
PROFILE = os.path.join(".local", "share", "com.build-test-kelo.app")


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

    def answer_prompt(self, key):
        """Waits for the permission prompt and answers it with `key` (alt+a allows, alt+b
        blocks), the pointer resting on the prompt; without a key, closes it as a window
        manager's close button does."""
        pid = self.program.proc.pid
        prompt = wait_for(lambda: process_windows(self.xd, pid).get(PROMPT_TITLE), what="the prompt")
        if key is None:
            self.xd.close_window(prompt)
        else:
            geometry = self.xd.geometry(prompt)
            xdotool(self.display, "mousemove", str(geometry["x"] + geometry["width"] // 2),
                    str(geometry["y"] + 10))
            xdotool(self.display, "key", key)
        # The next prompt may follow at once: this one, by its window, must be gone.
        wait_for(lambda: prompt.id not in [w.id for w in process_windows(self.xd, pid).values()],
                 what="the prompt to go")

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
        # Its own window, titled as its page and its site (not https: marked), beside the main
        # window.
        title = "Not secure: Sign in to the test service (%s)" % self.remote.origin
        windows = wait_for(lambda: process_windows(self.xd, pid) if len(process_windows(self.xd, pid)) == 2 else None,
                           what="the pop-up window")
        self.assertEqual(set(windows), {"Quillora", title})
        geometry = self.xd.geometry(windows[title])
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


class PermissionTest(WebPlatformTestCase):
    root_page = "permissions.html"

    def store(self):
        return os.path.join(self.home, PROFILE, "site-permissions")

    def report(self, step):
        report = self.service.next_report()
        self.assertEqual(report.pop("step"), step)
        return report

    def start_and_click(self):
        """Starts the program; once the page has said how it starts, clicks into it (the
        gesture its notification request needs) and returns that first report."""
        window = self.start()
        first = self.report("start")
        self.click(window, 400, 300)
        return first

    def test_answers_are_asked_once_remembered_per_site_and_survive_a_restart(self):
        self.assertEqual(self.start_and_click(), {"notification": "default", "notifications": "prompt"})
        self.answer_prompt("alt+a")
        self.assertEqual(self.report("notifications"), {"result": "granted"})
        self.answer_prompt("alt+b")
        self.assertEqual(self.report("geolocation"), {"result": "error 1"})
        # Blocked once is blocked again without a prompt.
        self.assertEqual(self.report("geolocation again"), {"result": "error 1", "notification": "granted"})
        with open(self.store()) as f:
            self.assertEqual(f.read(), "allow notifications %s\nblock geolocation %s\n"
                             % (self.service.origin, self.service.origin))

        self.program.kill()
        # Known from the start, and nothing asks: the reports come without any answer.
        self.assertEqual(self.start_and_click(), {"notification": "granted", "notifications": "granted"})
        self.assertEqual(self.report("notifications"), {"result": "granted"})
        self.assertEqual(self.report("geolocation"), {"result": "error 1"})
        self.assertEqual(self.report("geolocation again"), {"result": "error 1", "notification": "granted"})

    def test_a_damaged_store_asks_again_and_closing_the_prompt_remembers_nothing(self):
        os.makedirs(os.path.dirname(self.store()))
        damaged = "allow notifications %s\nallow geolocation\n" % self.service.origin
        with open(self.store(), "w") as f:
            f.write(damaged)
        self.assertEqual(self.start_and_click()["notification"], "default")
        self.answer_prompt(None)
        self.assertEqual(self.report("notifications"), {"result": "denied"})
        self.answer_prompt(None)
        self.assertEqual(self.report("geolocation"), {"result": "error 1"})
        # The engine keeps a refusal for the rest of the document.
        self.assertEqual(self.report("geolocation again")["result"], "error 1")
        self.assertIsNone(self.program.proc.poll())
        with open(self.store()) as f:
            self.assertEqual(f.read(), damaged)

        # Nothing was remembered, so the next run asks again; an answer replaces the file.
        self.program.kill()
        self.assertEqual(self.start_and_click()["notification"], "default")
        self.answer_prompt("alt+a")
        self.assertEqual(self.report("notifications"), {"result": "granted"})
        with open(self.store()) as f:
            self.assertEqual(f.read(), "allow notifications %s\n" % self.service.origin)


class NotificationTestCase(WebPlatformTestCase):
    """Against a stand-in notification service on a session bus of the test's own."""

    root_page = "notifications.html"
    # What the stand-in service says it can do; None: its own default.
    capabilities = None

    def setUp(self):
        super().setUp()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(bus.wait)
        self.addCleanup(bus.terminate)
        self.bus_address = bus.stdout.readline().strip()
        self.log = os.path.join(self.home, "notifications.jsonl")
        service = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "notification_service.py"), self.log]
            + ([",".join(self.capabilities)] if self.capabilities else []),
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus_address))
        self.addCleanup(service.wait)
        self.addCleanup(service.terminate)
        wait_for(lambda: self.calls("ready"), what="the notification service")
        # The site may show notifications: the user allowed it in an earlier run.
        store = os.path.join(self.home, PROFILE, "site-permissions")
        os.makedirs(os.path.dirname(store))
        with open(store, "w") as f:
            f.write("allow notifications %s\n" % self.service.origin)

    def calls(self, name):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [entry for entry in map(json.loads, f) if entry["call"] == name]

    def tell_service(self, method, signature, values):
        from gi.repository import Gio, GLib
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        bus = Gio.DBusConnection.new_for_address_sync(self.bus_address, flags, None, None)
        bus.call_sync("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                      "org.quillora.Test.NotificationService", method, GLib.Variant(signature, values),
                      None, Gio.DBusCallFlags.NONE, 5000, None)
        bus.close_sync(None)

    def cover(self, window):
        """Puts another window over `window` and gives it the keyboard focus."""
        from Xlib import X as XC
        geometry = self.xd.geometry(window)
        cover = self.xd.root.create_window(geometry["x"], geometry["y"], geometry["width"],
                                           geometry["height"], 0, self.xd.d.screen().root_depth)
        cover.map()
        self.xd.d.sync()
        cover.set_input_focus(XC.RevertToParent, XC.CurrentTime)
        self.xd.d.sync()
        return cover

    def stacked_above(self, upper, lower):
        order = [w.id for w in self.xd.root.query_tree().children]
        return order.index(upper.id) > order.index(lower.id)


class NotificationTest(NotificationTestCase):
    def test_a_click_on_the_notification_reaches_the_page_and_raises_its_window(self):
        window = self.start(env={"DBUS_SESSION_BUS_ADDRESS": self.bus_address})
        self.assertEqual(self.service.next_report(), {"event": "start", "permission": "granted"})
        self.assertEqual(self.service.next_report(), {"event": "show"})
        [shown] = wait_for(lambda: self.calls("Notify"), what="Notify")
        self.assertEqual((shown["app"], shown["summary"], shown["body"], shown["replaces"]),
                         ("Quillora", "Build finished", "All 12 checks passed", 0))
        self.assertIn("default", shown["actions"][::2])

        cover = self.cover(window)
        self.assertTrue(self.stacked_above(cover, window))
        self.tell_service("Invoke", "(us)", (shown["id"], "default"))
        self.assertEqual(self.service.next_report(), {"event": "click"})
        wait_for(lambda: self.stacked_above(window, cover), what="the window to come to the front")
        focus = self.xd.d.get_input_focus().focus
        self.assertIn(window.id, (focus.id, focus.query_tree().parent.id))

        # The second notification, closed by the page itself, leaves the desktop as well.
        second = wait_for(lambda: self.calls("CloseNotification"), what="CloseNotification")
        self.assertEqual([c["summary"] for c in self.calls("Notify")], ["Build finished", "Temporary"])
        self.assertNotEqual(second[0]["id"], shown["id"])

        # Closed on the desktop: the page hears of it.
        self.tell_service("Close", "(u)", (shown["id"],))
        self.assertEqual(self.service.next_report(), {"event": "close"})
        self.assertIsNone(self.program.proc.poll())


class DownloadTestCase(WebPlatformTestCase):
    """A page that starts each download the test serves, one after the other."""

    root_page = "downloads.html"

    def setUp(self):
        super().setUp()
        self.downloads = queue.Queue()
        self.addCleanup(self.downloads.put, "")
        self.release = {}  # file name -> Event the route waits for before its second half

        def next_download(handler):
            handler._send(200, self.downloads.get(timeout=120), "text/plain")
        self.service.routes["/next-download"] = next_download

    def serve_file(self, name, body, complete=True):
        """Serves `body` as an attachment at /files/<name>: the first half at once, the rest
        (or, if not `complete`, a dropped connection) once release[name] is set."""
        self.release[name] = threading.Event()
        self.addCleanup(self.release[name].set)

        def send(handler):
            handler.send_response(200)
            handler.send_header("Content-Type", "application/octet-stream")
            handler.send_header("Content-Disposition", 'attachment; filename="%s"' % name)
            handler.send_header("Content-Length", str(len(body)))
            handler.end_headers()
            handler.wfile.write(body[:len(body) // 2])
            handler.wfile.flush()
            self.release[name].wait(60)
            if complete:
                handler.wfile.write(body[len(body) // 2:])
                handler.wfile.flush()
            else:
                handler.connection.shutdown(socket.SHUT_RDWR)
                handler.close_connection = True
        self.service.routes["/files/" + name] = send
        self.downloads.put("/files/" + name)

    def downloads_title(self, prefix):
        pid = self.program.proc.pid
        return wait_for(lambda: [t for t in process_windows(self.xd, pid) if t.startswith(prefix)],
                        what="a downloads window titled " + prefix)[0]

    def use_download_folder(self, line):
        config = os.path.join(self.home, ".config")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write(line + "\n")


class DownloadTest(DownloadTestCase):
    def test_saves_beside_existing_files_without_a_partial_file_under_the_final_name(self):
        folder = os.path.join(self.home, "Fetched")
        os.makedirs(folder)
        self.use_download_folder('XDG_DOWNLOAD_DIR="$HOME/Fetched"')
        with open(os.path.join(folder, "report.txt"), "wb") as f:
            f.write(b"the user's own file")
        body = b"downloaded bytes\n" * 4096
        self.serve_file("report.txt", body)
        self.start()

        self.downloads_title("Downloading report (1).txt")
        self.assertNotIn("report (1).txt", os.listdir(folder))
        self.release["report.txt"].set()
        self.downloads_title("Downloaded report (1).txt")
        with open(os.path.join(folder, "report (1).txt"), "rb") as f:
            self.assertEqual(f.read(), body)
        with open(os.path.join(folder, "report.txt"), "rb") as f:
            self.assertEqual(f.read(), b"the user's own file")
        self.assertEqual(sorted(os.listdir(folder)), ["report (1).txt", "report.txt"])

    def test_a_download_folder_that_does_not_exist_yet_is_made(self):
        self.use_download_folder('XDG_DOWNLOAD_DIR="$HOME/New downloads"')
        self.serve_file("first.txt", b"first")
        self.release["first.txt"].set()
        self.start()
        self.downloads_title("Downloaded first.txt")
        with open(os.path.join(self.home, "New downloads", "first.txt"), "rb") as f:
            self.assertEqual(f.read(), b"first")

    def test_cancel_in_the_downloads_window_leaves_nothing(self):
        self.serve_file("big.iso", b"y" * 300000)
        self.start()
        pid = self.program.proc.pid
        downloads = wait_for(lambda: [w for t, w in process_windows(self.xd, pid).items()
                                      if t.startswith("Downloading big.iso")], what="the download")[0]
        # The user brings the window up (there is no window manager to do it on a click) and
        # presses its Cancel button with Alt+C.
        from Xlib import X as XC
        downloads.set_input_focus(XC.RevertToParent, XC.CurrentTime)
        self.xd.d.sync()
        xdotool(self.display, "key", "alt+c")
        self.downloads_title("Download cancelled: big.iso")
        self.assertEqual([n for n in os.listdir(self.home) if n.startswith("big")], [])

    def test_a_failed_download_leaves_nothing_and_without_a_download_folder_home_is_used(self):
        self.serve_file("broken.bin", b"x" * 200000, complete=False)
        self.start()
        self.downloads_title("Downloading broken.bin")
        self.release["broken.bin"].set()
        self.downloads_title("Download failed: broken.bin")
        leftovers = [n for n in os.listdir(self.home) if n.startswith("broken")]
        self.assertEqual(leftovers, [])

        # The next download still works, into the home folder.
        self.serve_file("after.txt", b"fine")
        self.release["after.txt"].set()
        self.downloads_title("Downloaded after.txt")
        with open(os.path.join(self.home, "after.txt"), "rb") as f:
            self.assertEqual(f.read(), b"fine")
        self.assertIsNone(self.program.proc.poll())


class EngineDialogTest(WebPlatformTestCase):
    """The engine's own dialogs and pickers keep working in the window."""

    root_page = "checks.html"

    def setUp(self):
        super().setUp()
        self.checks = queue.Queue()
        self.addCleanup(self.checks.put, "")

        def next_check(handler):
            handler._send(200, self.checks.get(timeout=120), "text/plain")
        self.service.routes["/next-check"] = next_check

    def begin(self, name):
        """Asks the page for check `name` and clicks for it once the page is ready."""
        self.checks.put(name)
        self.assertEqual(self.service.next_report(), {"ready": name})
        self.click(self.window, 400, 300)

    def result(self, name):
        report = self.service.next_report()
        self.assertEqual(report.pop("check"), name, report)
        return report

    def choose(self, path):
        """Types `path` into the file chooser's location field (Ctrl+L opens it, Ctrl+A selects
        what is there) and takes it with Return, again until the page reports a choice: the
        chooser may still be setting itself up when the first keys arrive."""
        for _ in range(10):
            self.keys("ctrl+l", "ctrl+a")
            xdotool(self.display, "type", "--delay", "20", path)
            self.keys("Return")
            try:
                return self.service.next_report(timeout=2)
            except AssertionError:
                continue
        self.fail("the file chooser took nothing")

    def keys(self, *keys):
        for key in keys:
            xdotool(self.display, "key", key)

    def test_alert_confirm_and_prompt_are_answered_from_the_keyboard(self):
        self.start()
        wait_for(lambda: self.pixel(20, 20) == WHITE, what="the page to be drawn")
        for name, keys, expected in [
            ("alert", ["Return"], "closed"),
            ("confirmYes", ["Return"], True),
            ("confirmNo", ["Escape"], False),
            ("prompt", ["q", "u", "i", "l", "l", "Return"], "quill"),
        ]:
            with self.subTest(name):
                self.begin(name)
                self.assertIn("opening", self.service.next_report())
                # The engine's dialog dims the page while it is up.
                wait_for(lambda: self.pixel(20, 20) != WHITE, what="the dialog")
                self.keys(*keys)
                self.assertEqual(self.result(name), {"value": expected})
                wait_for(lambda: self.pixel(20, 20) == WHITE, what="the dialog to go")

    def test_print_file_pickers_and_full_screen(self):
        self.start()
        pid = self.program.proc.pid
        self.begin("print")
        dialog = wait_for(lambda: process_windows(self.xd, pid).get("Print"), what="the print dialog")
        self.xd.close_window(dialog)
        self.assertEqual(self.result("print"), {"value": "returned"})

        # Without a window manager the X window keeps its size; the document goes full screen
        # and comes back.
        self.begin("fullscreen")
        report = self.result("fullscreen")
        self.assertTrue(report["value"]["element"], report)
        self.assertIsNone(report["after"])

        folder = os.path.join(self.home, "pick")
        os.makedirs(folder)
        for name in ("a.txt", "b.txt"):
            with open(os.path.join(folder, name), "w") as f:
                f.write(name)
        # The engine's chooser offers no folder selection for webkitdirectory inputs, so only
        # file inputs are checked here.
        for name, path, expected in [("one", os.path.join(folder, "a.txt"), ["a.txt"]),
                                     ("many", os.path.join(folder, "b.txt"), ["b.txt"])]:
            with self.subTest(name):
                self.begin(name)
                chooser = wait_for(lambda: [w for t, w in process_windows(self.xd, pid).items()
                                            if t.startswith("Select")], what="the file chooser")[0]
                geometry = self.xd.geometry(chooser)
                xdotool(self.display, "mousemove", str(geometry["x"] + 50), str(geometry["y"] + 50))
                report = self.choose(path)
                self.assertEqual(report, {"check": name, "value": expected})

    def pixel(self, x, y):
        """The window's pixel at (x, y) as (red, green, blue)."""
        from Xlib import X as XC
        geometry = self.xd.geometry(self.window)
        data = self.xd.root.get_image(geometry["x"] + x, geometry["y"] + y, 1, 1, XC.ZPixmap,
                                      0xFFFFFFFF).data
        return (data[2], data[1], data[0])

    def test_beforeunload_asks_before_the_page_is_left(self):
        self.start()
        wait_for(lambda: self.pixel(20, 20) == WHITE, what="the page to be drawn")
        left = lambda: [r for r in self.service.requests if r[1] == "/pages/blank.html?left"]
        # Escape stays: the dialog goes, and the same page takes the next check.
        self.begin("beforeunload")
        self.assertEqual(self.result("beforeunload"), {"value": "navigating"})
        wait_for(lambda: self.pixel(20, 20) != WHITE, what="the dialog")
        self.keys("Escape")
        wait_for(lambda: self.pixel(20, 20) == WHITE, what="the dialog to go")
        # Return leaves.
        self.begin("beforeunload")
        self.assertEqual(left(), [])
        self.assertEqual(self.result("beforeunload"), {"value": "navigating"})
        wait_for(lambda: self.pixel(20, 20) != WHITE, what="the dialog")
        self.keys("Return")
        wait_for(left, what="the page to be left")


if __name__ == "__main__":
    unittest.main()
