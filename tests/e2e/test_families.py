"""The built-in families path, app, window, webview, image and resources, called from the real
start page in the real engine, checked against what X and the process really have."""

import os
import select
import threading
import unittest

from harness import E2ETestCase, REMOTE_PORT, Service, wait_for

SCREEN = (1920, 1440)  # the harness's Xvfb screen


class FamiliesTest(E2ETestCase):
    root_page = "families_ops.html"

    def test_every_operation_answers_from_the_start_page(self):
        # The pointer goes to a known place before the page asks where it is.
        x = self.x()
        x.root.warp_pointer(123, 45)
        x.d.sync()
        program = self.launch()
        r = self.service.next_report()
        self.assertNotIn("crashed", r)
        window = x.wait_window("Quillora", pid=program.proc.pid)
        geometry = x.geometry(window)

        ok = lambda name: self._ok(r, name)
        err = lambda name: self._error(r, name)

        # path
        self.assertEqual(ok("basename"), "report.txt")
        self.assertEqual(ok("basename_ext"), "report")
        self.assertEqual(ok("dirname"), "/srv/files")
        self.assertEqual(ok("extname"), "gz")
        self.assertIs(ok("is_absolute"), True)
        self.assertIs(ok("is_absolute_rel"), False)
        self.assertEqual(ok("join"), "a/c/d.txt")
        self.assertEqual(ok("normalize"), "/a/b")
        self.assertEqual(ok("resolve"), os.path.join(os.getcwd(), "sub", "x.txt"))
        data_home = os.path.join(self.home, ".local", "share")
        self.assertEqual(ok("resolve_directory"), os.path.join(data_home, "com.build-test-kelo.app"))
        self.assertEqual(ok("resolve_directory_path"),
                         os.path.join(self.home, ".cache", "com.build-test-kelo.app", "thumbs", "a.png"))
        self.assertEqual(err("resolve_directory_escape"),
                         "invalid args `path` for command `resolve_directory`: the path must be "
                         "relative and stay inside the app_data folder")
        self.assertTrue(err("resolve_directory_unknown").startswith(
            "invalid args `directory` for command `resolve_directory`: unknown base folder "
            "`nowhere`; expected one of app_data, "), r["resolve_directory_unknown"])
        self.assertEqual(err("path_missing"),
                         "invalid args `path` for command `basename`: command basename missing "
                         "required key path")
        self.assertEqual(err("path_wrong_type"),
                         "invalid args `path` for command `dirname`: invalid type: integer `7`, "
                         "expected a borrowed string")

        # app
        self.assertEqual(ok("app_name"), "Quillora")
        self.assertEqual(ok("app_version"), "0.1.0")
        self.assertEqual(ok("shell_version"), "1.0.0")

        # window: what the page hears is what X has
        self.assertEqual((geometry["width"], geometry["height"]), (800, 600))
        self.assertEqual(ok("inner_size"), {"width": 800, "height": 600})
        self.assertEqual(ok("outer_size"), {"width": 800, "height": 600})  # no frame without a WM
        self.assertEqual(ok("inner_position"), {"x": geometry["x"], "y": geometry["y"]})
        self.assertEqual(ok("outer_position"), {"x": geometry["x"], "y": geometry["y"]})
        self.assertEqual(ok("scale_factor"), 1)
        self.assertEqual(ok("title"), "Quillora")
        self.assertEqual(ok("title_by_label"), "Quillora")
        self.assertEqual(err("title_unknown"), "window `settings` not found")
        self.assertEqual(ok("theme"), "light")
        self.assertEqual(ok("get_all_windows"), ["main"])
        self.assertEqual(ok("cursor_position"), {"x": 123, "y": 45})
        screen = ok("primary_monitor")
        self.assertEqual(screen["size"], {"width": SCREEN[0], "height": SCREEN[1]})
        self.assertEqual(screen["position"], {"x": 0, "y": 0})
        self.assertEqual(screen["scaleFactor"], 1)
        self.assertIsInstance(screen["name"], str)
        self.assertEqual(ok("available_monitors"), [screen])
        self.assertEqual(ok("current_monitor"), screen)
        self.assertEqual(ok("monitor_at_origin"), screen)
        self.assertIsNone(ok("monitor_far_away"))
        self.assertEqual(err("monitor_bad_point"),
                         "invalid args `x` for command `monitor_from_point`: invalid type: string "
                         "\"left\", expected f64")
        flags = {"is_closable": True, "is_decorated": True, "is_enabled": True,
                 "is_fullscreen": False, "is_maximizable": True, "is_maximized": False,
                 "is_minimizable": True, "is_minimized": False, "is_resizable": True,
                 "is_visible": True}
        for name, expected in flags.items():
            self.assertIs(ok(name), expected, name)
        self.assertIsInstance(ok("is_focused"), bool)

        # webview
        self.assertEqual(ok("get_all_webviews"), [{"label": "main", "windowLabel": "main"}])
        self.assertEqual(ok("webview_position"), {"x": 0, "y": 0})
        self.assertEqual(ok("webview_size"), {"width": 800, "height": 600})
        self.assertEqual(err("webview_unknown"), "webview `other` not found")
        self.assertEqual(err("devtools"), "Command internal_toggle_devtools not found")

        # image and resources
        rid = ok("image_new")
        self.assertIsInstance(rid, int)
        self.assertEqual(ok("image_size"), {"width": 2, "height": 1})
        self.assertEqual(ok("image_rgba"), {"bytes": [255, 0, 0, 255, 0, 128, 255, 64]})
        self.assertEqual(err("image_bad_length"), "a 1x1 image needs 4 RGBA bytes, got 3")
        no_decoders = "decoding images is not supported: support for ICO or PNG images is not built in"
        self.assertEqual(err("image_from_bytes"), no_decoders)
        self.assertEqual(err("image_from_path"), no_decoders)
        self.assertIsNone(ok("close"))
        self.assertEqual(err("size_after_close"), "resource id %d not found" % rid)
        self.assertEqual(err("close_again"), "resource id %d not found" % rid)

        self.assertEqual(err("set_title"), "Command plugin:window|set_title not allowed by ACL")
        self.assertIsNone(program.proc.poll())

    def test_sizes_and_positions_are_physical_pixels_at_scale_two(self):
        x = self.x()
        x.root.warp_pointer(123, 45)
        x.d.sync()
        program = self.launch(env={"GDK_SCALE": "2"})
        r = self.service.next_report()
        window = x.wait_window("Quillora", pid=program.proc.pid)
        geometry = x.geometry(window)
        self.assertEqual((geometry["width"], geometry["height"]), (1600, 1200))
        self.assertEqual((r["innerWidth"], r["innerHeight"]), (800, 600))
        self.assertEqual(self._ok(r, "scale_factor"), 2)
        self.assertEqual(self._ok(r, "inner_size"), {"width": 1600, "height": 1200})
        self.assertEqual(self._ok(r, "webview_size"), {"width": 1600, "height": 1200})
        self.assertEqual(self._ok(r, "cursor_position"), {"x": 123, "y": 45})
        screen = self._ok(r, "primary_monitor")
        self.assertEqual(screen["size"], {"width": SCREEN[0], "height": SCREEN[1]})
        self.assertEqual(screen["scaleFactor"], 2)

    def _ok(self, report, name):
        self.assertIn("ok", report[name], "%s: %r" % (name, report[name]))
        return report[name]["ok"]

    def _error(self, report, name):
        self.assertIn("error", report[name], "%s: %r" % (name, report[name]))
        return report[name]["error"]


class TinyWindowManager:
    """Just enough of an EWMH window manager for maximize to mean something under Xvfb: it maps
    and configures windows as asked, and answers _NET_WM_STATE requests for the two maximized
    states by sizing the window to the screen (and back) and updating its _NET_WM_STATE."""

    def __init__(self, display_name):
        from Xlib import X, Xatom, display as xdisplay
        self.X = X
        self.d = xdisplay.Display(display_name)
        self.root = self.d.screen().root
        atom = self.d.intern_atom
        self.net_wm_state = atom("_NET_WM_STATE")
        self.maximized_atoms = {atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ")}
        self.root.change_attributes(event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        check = self.root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
        for window in (self.root, check):
            window.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
        check.change_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, b"tiny")
        self.root.change_property(atom("_NET_SUPPORTED"), Xatom.ATOM, 32,
                                  [self.net_wm_state, *self.maximized_atoms])
        self.d.sync()
        self.states = {}  # window id -> set of state atoms
        self.restore = {}  # window id -> geometry before maximizing
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def close(self):
        self.stopping = True
        self.thread.join()
        self.d.close()

    def _run(self):
        while not self.stopping:
            if not self.d.pending_events():
                select.select([self.d.fileno()], [], [], 0.1)
                if not self.d.pending_events():
                    continue
            event = self.d.next_event()
            try:
                self._handle(event)
            except Exception:
                pass  # a window that went away meanwhile
            self.d.flush()

    def _handle(self, event):
        X = self.X
        if event.type == X.MapRequest:
            event.window.map()
        elif event.type == X.ConfigureRequest:
            values = {}
            for bit, name in ((X.CWX, "x"), (X.CWY, "y"), (X.CWWidth, "width"),
                              (X.CWHeight, "height"), (X.CWBorderWidth, "border_width")):
                if event.value_mask & bit:
                    values[name] = getattr(event, name)
            event.window.configure(**values)
        elif event.type == X.ClientMessage and event.client_type == self.net_wm_state:
            action, first, second = event.data[1][:3]
            window = event.window
            state = self.states.setdefault(window.id, set())
            was_maximized = self.maximized_atoms <= state
            for atom in (first, second):
                if not atom:
                    continue
                if action == 1 or (action == 2 and atom not in state):
                    state.add(atom)
                else:
                    state.discard(atom)
            maximized = self.maximized_atoms <= state
            if maximized and not was_maximized:
                g = window.get_geometry()
                self.restore[window.id] = (g.x, g.y, g.width, g.height)
                window.configure(x=0, y=0, width=SCREEN[0], height=SCREEN[1])
            elif was_maximized and not maximized and window.id in self.restore:
                x, y, width, height = self.restore.pop(window.id)
                window.configure(x=x, y=y, width=width, height=height)
            window.change_property(self.net_wm_state, self.d.intern_atom("ATOM"), 32, sorted(state))


class MaximizeTest(E2ETestCase):
    root_page = "families_maximize.html"

    def test_toggle_maximize_is_seen_by_x_and_by_the_page(self):
        wm = TinyWindowManager(self.display.name)
        self.addCleanup(wm.close)
        go_on = threading.Semaphore(0)

        def next_step(handler):
            go_on.acquire(timeout=60)
            handler._send(200, "go", "text/plain")
        self.service.routes["/next"] = next_step

        program = self.launch()
        start = self.service.next_report()
        self.assertEqual(start, {"step": "start", "maximized": False, "maximizable": True})
        x = self.x()
        window = x.wait_window("Quillora", pid=program.proc.pid)
        self.assertEqual(self._size(x, window), (800, 600))

        go_on.release()
        maximized = self.service.next_report()
        self.assertEqual(maximized["step"], "maximize")
        self.assertIsNone(maximized["toggled"])
        self.assertTrue(maximized["reached"], maximized)
        self.assertEqual(maximized["size"], {"width": SCREEN[0], "height": SCREEN[1]})
        wait_for(lambda: self._size(x, window) == SCREEN, what="the X window to fill the screen")

        go_on.release()
        restored = self.service.next_report()
        self.assertEqual(restored["step"], "restore")
        self.assertTrue(restored["reached"], restored)
        self.assertFalse(restored["maximized"])
        self.assertEqual(restored["size"], {"width": 800, "height": 600})
        wait_for(lambda: self._size(x, window) == (800, 600), what="the X window to be restored")
        go_on.release()

    @staticmethod
    def _size(x, window):
        g = window.get_geometry()
        return (g.width, g.height)


class AssetHostTest(E2ETestCase):
    """Any program on this machine can serve pages under the asset host's name: nothing in
    the shell serves that host, so such a page is remote like any other site."""

    def test_a_local_server_named_as_the_asset_host_gets_no_family_operation(self):
        other = Service(port=REMOTE_PORT)
        self.addCleanup(other.close)
        address = "http://asset.localhost:%d/pages/families_asset_host.html" % REMOTE_PORT

        def leave(handler, body=None):
            handler._send(200, "<!doctype html><script>location.replace(%r)</script>" % address)
        self.service.routes["/"] = leave
        program = self.launch()
        report = other.next_report()
        self.assertEqual(report["origin"], "http://asset.localhost:%d" % REMOTE_PORT)
        self.assertEqual(report["results"], {
            "home": {"err": "Command plugin:path|resolve_directory not allowed by ACL"},
            "app_name": {"err": "Command plugin:app|name not allowed by ACL"},
            "greet": {"ok": "Hello, Ada! You've been greeted from C++!"},
        })
        self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    unittest.main()
