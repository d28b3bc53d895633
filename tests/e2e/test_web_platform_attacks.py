"""Attacks on the web platform around the page, played against the real program: a remote page
borrowing the application's site's permissions, sandboxed content on the site's address,
notifications that end the program or carry markup, downloads written through a symlink or
failing on a long name or started by the dozen without a click, two instances losing each
other's decisions, and the Downloads window's buttons.
"""

import os
import threading
import unittest

import test_web_platform as web_platform
from harness import REMOTE_PORT, SERVICE_PORT, Service, wait_for, xdotool
from test_bridge import page_route, redirect_route, server_redirect_route

process_windows = web_platform.process_windows


class PermissionAttackTest(web_platform.WebPlatformTestCase):
    root_page = "permissions.html"

    def store(self):
        return os.path.join(self.home, web_platform.PROFILE, "site-permissions")

    def write_store(self, text):
        os.makedirs(os.path.dirname(self.store()), exist_ok=True)
        with open(self.store(), "w") as f:
            f.write(text)

    def read_store(self):
        with open(self.store()) as f:
            return f.read()

    def test_a_remote_page_navigating_to_the_site_is_asked_for_its_own_origin(self):
        remote = Service(port=REMOTE_PORT)
        self.addCleanup(remote.close)
        # The user let the application's site know the location; the remote site has nothing.
        self.write_store("allow geolocation %s\n" % self.service.origin)
        # The site's page that the remote page navigates to answers only once the test is done.
        release = threading.Event()
        self.addCleanup(release.set)

        def slow(handler):
            release.wait(120)
            handler._send(200, "<!doctype html><title>slow</title>")
        self.service.routes["/slow"] = slow
        self.service.routes["/"] = redirect_route(remote.origin + "/attack")
        remote.routes["/attack"] = page_route("permission_redirect_attack.html")
        remote.routes["/hop"] = server_redirect_route(self.service.origin + "/slow")
        self.start()

        self.assertEqual(remote.next_report(), {"step": "asking"})
        wait_for(lambda: any(r[1] == "/slow" for r in self.service.requests), what="the redirect")
        # A prompt, for the remote page's own origin: blocked there, remembered there.
        self.answer_prompt("alt+b")
        self.assertEqual(remote.next_report(), {"step": "geolocation", "result": "error 1"})
        self.assertEqual(self.read_store(), "allow geolocation %s\nblock geolocation %s\n"
                         % (self.service.origin, remote.origin))
        self.assertIsNone(self.program.proc.poll())

    def click_on_top(self, window):
        """Raises `window` over the other instance's, which has the same place, and clicks in."""
        from Xlib import X as XC
        window.configure(stack_mode=XC.Above)
        self.xd.d.sync()
        self.click(window, 400, 300)

    def test_two_instances_keep_each_others_decisions(self):
        # Both read the (empty) store before either writes to it.
        first = self.launch()
        second = self.launch()
        self.xd = self.x()
        windows = {}
        for program in (first, second):
            windows[program] = self.xd.wait_window("Quillora", pid=program.proc.pid)
        starts = [self.service.next_report(), self.service.next_report()]
        self.assertEqual([r["step"] for r in starts], ["start", "start"])

        # The first allows notifications and leaves the location undecided.
        self.program = first
        self.click_on_top(windows[first])
        self.answer_prompt("alt+a")
        self.assertEqual(self.service.next_report(), {"step": "notifications", "result": "granted"})
        self.answer_prompt(None)
        self.assertEqual(self.service.next_report(), {"step": "geolocation", "result": "error 1"})
        self.service.next_report()  # "geolocation again"
        self.assertEqual(self.read_store(), "allow notifications %s\n" % self.service.origin)

        # The second leaves notifications undecided and blocks the location.
        self.program = second
        self.click_on_top(windows[second])
        self.answer_prompt(None)
        self.assertEqual(self.service.next_report(), {"step": "notifications", "result": "denied"})
        self.answer_prompt("alt+b")
        self.assertEqual(self.service.next_report(), {"step": "geolocation", "result": "error 1"})
        self.assertEqual(self.read_store(), "allow notifications %s\nblock geolocation %s\n"
                         % (self.service.origin, self.service.origin))
        self.assertEqual(sorted(n for n in os.listdir(os.path.dirname(self.store()))
                                if n.startswith("site-permissions")),
                         ["site-permissions", "site-permissions.lock"])


class PopupTitleTest(web_platform.WebPlatformTestCase):
    root_page = "popup_untitled_opener.html"

    def test_an_untitled_popup_shows_its_origin_and_never_its_address(self):
        remote = Service(port=REMOTE_PORT)
        self.addCleanup(remote.close)
        loaded = threading.Event()
        self.addCleanup(loaded.set)

        def callback(handler):
            handler._send(200, "<!doctype html><p>Signed in.</p>"
                          "<script>fetch('/done', {method: 'POST'})</script>")
        remote.routes["/callback"] = callback

        def done(handler, body):
            loaded.set()
            handler._send(204, b"", "text/plain")
        remote.routes["/done"] = done
        window = self.start()
        self.click(window, 400, 300)
        self.assertTrue(loaded.wait(60), "the callback page did not load")
        popup = "Not secure: " + remote.origin
        self.xd.wait_window(popup, pid=self.program.proc.pid)
        titles = list(process_windows(self.xd, self.program.proc.pid))
        self.assertFalse([t for t in titles if "secret" in t or "callback" in t], titles)


class SandboxedBridgeTest(web_platform.WebPlatformTestCase):
    def test_a_sandboxed_document_on_the_site_is_remote_on_both_transports(self):
        refused = {"err": "Command plugin:app|name not allowed by ACL"}
        for policy in ("sandbox allow-scripts",
                       # Its bridge falls back to the message channel.
                       "sandbox allow-scripts; connect-src http://127.0.0.1:%d" % SERVICE_PORT):
            with self.subTest(policy):
                self.service.routes["/"] = page_route("bridge_sandboxed.html",
                                                      [("Content-Security-Policy", policy)])
                program = self.launch()
                # Three calls, each settled (or given up) before the page reports.
                report = self.service.next_report(timeout=90)
                self.assertEqual(report["origin"], "null")
                results = report["results"]
                self.assertNotIn("ok", results["app_name"], results)
                self.assertNotIn("ok", results["window_title"], results)
                if "connect-src" in policy:
                    self.assertEqual(results["app_name"], refused)
                    self.assertEqual(results["window_title"],
                                     {"err": "Command plugin:window|title not allowed by ACL"})
                self.assertIsNone(program.proc.poll(), program.stderr())
                program.kill()


class NotificationAttackTest(web_platform.NotificationTestCase):
    root_page = "notifications_hostile.html"
    # Like most desktops: the body may hold markup.
    capabilities = ("actions", "body", "body-markup")

    def test_markup_is_text_and_a_huge_notification_neither_ends_the_program_nor_the_next(self):
        self.start(env={"DBUS_SESSION_BUS_ADDRESS": self.bus_address})
        self.assertEqual(self.service.next_report(), {"step": "markup"})
        self.assertEqual(self.service.next_report(), {"step": "huge"})
        self.assertEqual(self.service.next_report(timeout=120), {"step": "after"})
        markup, huge, after = wait_for(lambda: self.calls("Notify")
                                       if len(self.calls("Notify")) >= 3 else None, what="Notify")
        # The title is never markup; the body's text is escaped for a service that reads it as
        # markup.
        self.assertEqual(markup["summary"], "<b>Bold</b> & co")
        self.assertEqual(markup["body"],
                         '&lt;a href="https://phish.example/login"&gt;Sign in&lt;/a&gt;'
                         '&lt;img src="file:///etc/hostname"/&gt; &amp; 1 &lt; 2')
        # Cut to what a desktop shows, and marked as cut.
        self.assertEqual(huge["summary"], "Huge")
        self.assertTrue(huge["body"].startswith("xxxx"), huge["body"][:20])
        self.assertLessEqual(len(huge["body"].encode("utf-8")), 4096)
        self.assertTrue(huge["body"].endswith("\u2026"), huge["body"][-20:])
        self.assertEqual((after["summary"], after["body"]), ("After", "still here"))
        self.assertIsNone(self.program.proc.poll())


class NotificationFloodTest(web_platform.NotificationTestCase):
    root_page = "notifications_flood.html"

    def test_a_flood_of_notifications_is_cut_to_a_few(self):
        self.start(env={"DBUS_SESSION_BUS_ADDRESS": self.bus_address})
        report = self.service.next_report(timeout=60)
        self.assertEqual(report["shown"] + report["refused"], 30, report)
        # A burst of ten, and perhaps one more for each moment the machine took to show them.
        self.assertGreaterEqual(report["shown"], 10, report)
        self.assertLessEqual(report["shown"], 12, report)
        notified = wait_for(lambda: self.calls("Notify") if len(self.calls("Notify")) >= report["shown"]
                            else None, what="Notify")
        self.assertEqual(len(notified), report["shown"])
        self.assertIsNone(self.program.proc.poll())


RECORDER = """#!/bin/sh
# Records the arguments it was started with, NUL-separated.
out="{records}/$(date +%s%N)-$$"
printf '%s\\0' "$@" > "$out.part" && mv "$out.part" "$out.rec"
"""

DESKTOP_FILE = """[Desktop Entry]
Type=Application
Name=Quillora test opener
Exec={program} %u
NoDisplay=true
"""


class DownloadAttackTest(web_platform.DownloadTestCase):
    def folder(self):
        folder = os.path.join(self.home, "Fetched")
        os.makedirs(folder, exist_ok=True)
        self.use_download_folder('XDG_DOWNLOAD_DIR="$HOME/Fetched"')
        return folder

    def test_nothing_is_written_through_a_symlink_in_the_download_folder(self):
        folder = self.folder()
        victim = os.path.join(self.home, "victim.txt")
        with open(victim, "wb") as f:
            f.write(b"precious")
        # Every name the download's bytes pass through on their way.
        for name in ("report.txt.part.wkdownload", "report (1).txt.part",
                     "report (2).txt.part.wkdownload"):
            os.symlink(victim, os.path.join(folder, name))
        body = b"downloaded bytes\n" * 1000
        self.serve_file("report.txt", body)
        self.release["report.txt"].set()
        self.start()

        self.downloads_title("Downloaded report (3).txt")
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"precious")
        with open(os.path.join(folder, "report (3).txt"), "rb") as f:
            self.assertEqual(f.read(), body)
        self.assertEqual(sorted(os.listdir(folder)),
                         ["report (1).txt.part", "report (2).txt.part.wkdownload",
                          "report (3).txt", "report.txt.part.wkdownload"])

    def test_a_long_name_that_is_taken_still_downloads(self):
        folder = self.folder()
        longest = "a" * 235 + ".txt"  # the most the engine can be given before this fix
        kept = "a" * 228 + ".txt"  # what the name is cut to, its extension kept
        for name in (longest, kept):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"the user's own file")
        self.serve_file(longest, b"fresh")
        self.release[longest].set()
        self.start()

        self.downloads_title("Downloaded ")
        with open(os.path.join(folder, "a" * 228 + " (1).txt"), "rb") as f:
            self.assertEqual(f.read(), b"fresh")
        self.assertEqual(len(os.listdir(folder)), 3)

    def test_the_downloads_window_stays_when_the_popup_that_started_a_download_closes(self):
        self.service.root_page = "popup_download_opener.html"
        close = threading.Event()
        self.addCleanup(close.set)

        def close_now(handler):
            close.wait(120)
            handler._send(200, "", "text/plain")
        self.service.routes["/close-now"] = close_now
        self.serve_file("export.txt", b"exported")
        self.release["export.txt"].set()
        window = self.start()
        pid = self.program.proc.pid
        self.click(window, 400, 300)
        self.downloads_title("Downloaded export.txt")
        popup = "Not secure: export (%s)" % self.service.origin
        wait_for(lambda: popup in process_windows(self.xd, pid), what="the pop-up")
        close.set()
        wait_for(lambda: popup not in process_windows(self.xd, pid), what="the pop-up to close")
        self.assertIn("Downloaded export.txt", process_windows(self.xd, pid))
        self.assertIsNone(self.program.proc.poll())

    def test_a_page_starts_only_a_few_downloads_on_its_own(self):
        folder = self.folder()
        self.service.root_page = "downloads_flood.html"
        flood = ["flood-%d.txt" % i for i in range(1, 21)]
        for name in flood + ["clicked.txt"]:
            self.serve_file(name, name.encode())
            self.release[name].set()
        window = self.start()
        pid = self.program.proc.pid

        def landed():
            return sorted(n for n in os.listdir(folder) if n in flood)
        # The page has had its say: either every download landed, or the rest were blocked.
        title = wait_for(lambda: len(landed()) == len(flood) or
                         [t for t in process_windows(self.xd, pid) if t == "Blocked 17 downloads"],
                         what="the flood to be handled")
        self.assertNotEqual(title, True, "all 20 downloads landed: %s" % landed())
        # A click in the page is the user's: its download goes through.
        self.click(window, 400, 300)
        wait_for(lambda: os.path.exists(os.path.join(folder, "clicked.txt")),
                 what="the click's download")
        with open(os.path.join(folder, "clicked.txt"), "rb") as f:
            self.assertEqual(f.read(), b"clicked.txt")
        # The three the page had, complete; nothing of the blocked ones.
        wait_for(lambda: len(landed()) == 3 and not any(".part" in n for n in os.listdir(folder)),
                 what="the three allowed downloads")
        self.assertEqual(sorted(os.listdir(folder)), sorted(landed() + ["clicked.txt"]))
        self.assertIsNone(self.program.proc.poll())

    def test_open_and_show_in_folder_reach_the_default_handler(self):
        folder = self.folder()
        records = os.path.join(self.home, "records")
        os.makedirs(records)
        recorder = os.path.join(self.home, "opener")
        with open(recorder, "w") as f:
            f.write(RECORDER.format(records=records))
        os.chmod(recorder, 0o755)
        applications = os.path.join(self.home, ".local", "share", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "quillora-test-opener.desktop"), "w") as f:
            f.write(DESKTOP_FILE.format(program=recorder))
        with open(os.path.join(self.home, ".config", "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=quillora-test-opener.desktop\n"
                    "inode/directory=quillora-test-opener.desktop\n")

        def opened():
            seen = []
            for name in sorted(os.listdir(records)):
                if name.endswith(".rec"):
                    with open(os.path.join(records, name), "rb") as f:
                        seen.append(f.read().decode("utf-8").split("\0")[:-1])
            return seen

        self.serve_file("notes.txt", b"some notes\n")
        self.release["notes.txt"].set()
        self.start(env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.home, "no-bus")})
        pid = self.program.proc.pid
        downloads = wait_for(lambda: [w for t, w in process_windows(self.xd, pid).items()
                                      if t == "Downloaded notes.txt"], what="the download")[0]
        from Xlib import X as XC
        for key, expected in (("alt+o", os.path.join(folder, "notes.txt")), ("alt+s", folder)):
            with self.subTest(key):
                count = len(opened())
                downloads.set_input_focus(XC.RevertToParent, XC.CurrentTime)
                self.xd.d.sync()
                xdotool(self.display, "key", key)
                got = wait_for(lambda: opened()[count:], what="the handler")
                # The handler takes addresses (%u); GIO hands a local file over as its path.
                self.assertEqual(got, [[expected]])
        self.assertIsNone(self.program.proc.poll())


if __name__ == "__main__":
    unittest.main()
