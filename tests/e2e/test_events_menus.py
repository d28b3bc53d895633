"""Events between the page and the shell, and native menus: a menu bar X can see and click,
a context menu, and item activations arriving in the page as events."""

import os
import subprocess
import unittest

from harness import E2ETestCase, wait_for, xdotool

DRAG_SOURCE = os.environ.get("QUILLORA_E2E_DRAG_SOURCE", "")

NAME_RULE = "use one or more letters, digits, '-', '/', ':' or '_'"



class EventsTest(E2ETestCase):
    root_page = "events_basic.html"

    def test_listen_emit_targets_unlisten_and_reload(self):
        program = self.launch()
        report = self.service.next_report()
        self.assertNotIn("failure", report, report)
        self.assertTrue(report["hasApi"])

        got = report["afterEmits"]
        # emit reaches every listener; emit_to "main" the main and untargeted ones; emit_to
        # "elsewhere" only the untargeted one.
        self.assertEqual([e["payload"]["n"] for e in got["main"]], [1, 2])
        self.assertEqual([e["payload"]["n"] for e in got["side"]], [1])
        self.assertEqual([e["payload"]["n"] for e in got["any"]], [1, 2, 3])
        first = got["main"][0]
        self.assertEqual(first["event"], "ping")
        self.assertEqual(first["payload"], {"n": 1, "text": "</script>\"\u2028"})
        self.assertIsInstance(first["id"], int)

        self.assertEqual(report["mainAfterUnlisten"], [1, 2])
        self.assertEqual(report["anyAfterUnlisten"], [1, 2, 3, 4])
        self.assertEqual(report["errors"], {
            "badName": "invalid args `event` for command `listen`: " + NAME_RULE,
            "unknownId": "event listener 987654 of event \"ping\" not found in this web view",
            "noTarget": "invalid args `target` for command `emit_to`: command emit_to missing "
                        "required key target",
        })

        # After the reload the old document's listener is gone from the native side.
        after = self.service.next_report()
        self.assertEqual(after, {"reloaded": True, "staleCalls": 0})
        self.assertIsNone(program.proc.poll())


class MenusTest(E2ETestCase):
    root_page = "events_menu.html"

    def setUp(self):
        super().setUp()
        self.program = self.launch()
        self.report = self.service.next_report()
        self.assertNotIn("failure", self.report, self.report)
        self.xd = self.x()
        self.window = self.xd.wait_window("Quillora", pid=self.program.proc.pid)

    def next_report_with(self, key):
        while True:
            report = self.service.next_report()
            self.assertNotIn("failure", report, report)
            if key in report:
                return report

    def popup_windows(self):
        """Mapped override-redirect windows: GTK's menus."""
        from Xlib import X as XC
        found = []
        for child in self.xd.root.query_tree().children:
            try:
                attrs = child.get_attributes()
                if attrs.override_redirect and attrs.map_state == XC.IsViewable:
                    geometry = self.xd.geometry(child)
                    # GTK keeps some helper windows mapped off screen; menus are on it.
                    if (geometry["width"] > 1 and geometry["height"] > 1
                            and geometry["x"] >= 0 and geometry["y"] >= 0):
                        found.append(child)
            except Exception:
                continue
        return found

    def click_first_item_of_new_popup(self, before):
        popup = wait_for(lambda: [w for w in self.popup_windows() if w.id not in before],
                         what="a menu window")[0]
        geometry = self.xd.geometry(popup)
        x, y = geometry["x"] + 20, geometry["y"] + 14
        xdotool(self.display, "mousemove", str(x), str(y))
        xdotool(self.display, "click", "1")

    def test_menu_bar_takes_height_and_answers_its_operations(self):
        report = self.report
        self.assertEqual(report["heightBefore"], 600)
        self.assertLess(report["heightWithBar"], 600)
        self.assertGreater(report["heightWithBar"], 550)
        # The X window keeps its size: the bar is inside it, above the web view.
        self.assertEqual(self.xd.geometry(self.window)["height"], 600)

        self.assertEqual(report["text"], "Ping!")
        self.assertTrue(report["checked"])
        self.assertFalse(report["uncheckedAgain"])
        self.assertEqual(report["items"], [["ping-item", "Ping!", "item"], ["wrap", "Wrap", "check_item"]])
        self.assertTrue(report["found"])
        self.assertTrue(report["enabled"])
        self.assertEqual(report["nsapp"], "set_as_help_menu_for_nsapp: not supported on this platform")
        self.assertEqual(report["defaultMenu"], ["File", "Edit", "View", "Window", "Help"])
        self.assertEqual(report["errors"], {
            "unknown": "resource id 123456789 not found",
            "accelerator": "invalid args `accelerator` for command `set_accelerator`: accelerator "
                           "\"Ctrl+Nope\": \"Nope\" is not a key",
            "notCheck": "resource id 3 is a menu item, not a check item",
            "window": "window `nowhere` not found",
        })

        wid = str(self.window.id)
        xdotool(self.display, "key", "--window", wid, "F4")
        self.assertEqual(self.next_report_with("heightWithoutBar")["heightWithoutBar"], 600)

    def test_clicking_a_menu_bar_item_sends_a_menu_event(self):
        geometry = self.xd.geometry(self.window)
        before = {w.id for w in self.popup_windows()}
        # "Tools" is the first entry of the bar, at the window's top left.
        xdotool(self.display, "mousemove", str(geometry["x"] + 20), str(geometry["y"] + 10))
        xdotool(self.display, "click", "1")
        self.click_first_item_of_new_popup(before)
        report = self.next_report_with("menuEvent")
        self.assertEqual(report, {"menuEvent": {"id": "ping-item"}, "event": "menu-event"})
        self.assertIsNone(self.program.proc.poll())

    def test_accelerator_activates_its_item(self):
        wid = str(self.window.id)
        geometry = self.xd.geometry(self.window)
        # Focus goes with the pointer here (no window manager): click into the page first.
        xdotool(self.display, "mousemove", str(geometry["x"] + 400), str(geometry["y"] + 300))
        xdotool(self.display, "click", "1")
        xdotool(self.display, "key", "--window", wid, "ctrl+shift+k")
        report = self.next_report_with("menuEvent")
        self.assertEqual(report["menuEvent"], {"id": "ping-item"})

    def test_context_menu_shows_and_its_item_sends_a_menu_event(self):
        geometry = self.xd.geometry(self.window)
        xdotool(self.display, "mousemove", str(geometry["x"] + 400), str(geometry["y"] + 300))
        xdotool(self.display, "click", "1")
        before = {w.id for w in self.popup_windows()}
        xdotool(self.display, "key", "--window", str(self.window.id), "F3")
        self.next_report_with("popupShown")
        self.click_first_item_of_new_popup(before)
        report = self.next_report_with("menuEvent")
        self.assertEqual(report["menuEvent"], {"id": "context-hello"})
        self.assertIsNone(self.program.proc.poll())


class HostileMenusTest(E2ETestCase):
    """Menus built to freeze or crash the main thread are refused with clear errors, and the
    shell keeps answering at once."""

    root_page = "menus_hostile.html"

    def test_shared_deep_and_huge_menus_are_refused(self):
        program = self.launch()
        report = self.service.next_report(timeout=120)
        self.assertNotIn("failure", report, report)
        already = {"err": "the submenu is already in a menu; remove it from there first"}
        deep = {"err": "menus nest at most 16 levels deep"}
        # Each submenu goes in once; the second time it is refused. Past 16 levels nothing
        # goes in any more.
        self.assertEqual(report["doubled"], [{"ok": None}, already] * 16 + [deep, deep] * 24)
        self.assertEqual(report["twiceInOneCall"],
                         {"err": "the menu item is already in a menu; remove it from there first"})
        self.assertEqual(report["getOnDoubled"], {"ok": None})
        self.assertEqual(report["deep"], {"level": 18, "answer": deep})
        self.assertEqual(report["thousand"], {"ok": None})
        self.assertEqual(report["oneMore"], {
            "err": "a menu holds at most 1000 items, counting those of its submenus"})
        self.assertEqual(report["countAfter"], 1000)
        self.assertEqual(report["greet"], {"ok": "Hello, Ada! You've been greeted from C++!"})
        # The main thread still handles the window: closing it ends the program normally.
        x = self.x()
        x.close_window(x.wait_window("Quillora", pid=program.proc.pid))
        self.assertExitsWith(program, 0)


@unittest.skipUnless(DRAG_SOURCE, "no drag source helper built")
class FileDropTest(E2ETestCase):
    root_page = "events_drop.html"

    def drop(self, name):
        """Drags the file `name` (bytes: any file name the system allows) from the home folder
        onto the window; returns the page's drag-enter and drag-drop events."""
        program = self.launch()
        self.assertEqual(self.service.next_report(), {"ready": True})
        self.x().wait_window("Quillora", pid=program.proc.pid)
        path = os.path.join(os.fsencode(self.home), name)
        with open(path, "wb") as f:
            f.write(b"dropped")
        subprocess.run([os.fsencode(DRAG_SOURCE), path, b"400", b"300"], timeout=30,
                       env=dict(os.environ, DISPLAY=self.display.name))
        self.assertIsNone(program.proc.poll(), "the program ended:\n" + program.stderr())
        events = {}
        while set(events) != {"drag-enter", "drag-drop"}:
            report = self.service.next_report()
            events[report["event"]] = report["payload"]
        return program, events

    def test_a_file_name_that_is_not_utf8_reaches_the_page_with_replacement_characters(self):
        program, events = self.drop(b"caf\xe9 \xff\xfe.txt")
        shown = os.path.join(self.home, "caf\ufffd \ufffd\ufffd.txt")
        self.assertEqual(events["drag-enter"]["paths"], [shown])
        self.assertEqual(events["drag-drop"]["paths"], [shown])
        self.assertIsNone(program.proc.poll(), program.stderr())

    def test_a_utf8_file_name_reaches_the_page_as_it_is(self):
        program, events = self.drop("caf\u00e9 \U0001F600.txt".encode("utf-8"))
        self.assertEqual(events["drag-drop"]["paths"],
                         [os.path.join(self.home, "caf\u00e9 \U0001F600.txt")])
        self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    unittest.main()
