"""Reads the accessibility tree over AT-SPI for a test, one JSON request per input line.

libatspi keeps its bus connection for the life of the process and cannot be pointed at
another bus afterwards, while every test starts a session bus of its own: so each test runs
this reader as a child process on its bus (accessibility.py), and asks it:

  {"op": "tree", "pid": N}                        -> the applications of process N, as nodes
  {"op": "act", "path": [...], "action": A}   -> does action A on the node at `path`

A node: {"role", "name", "description", "states", "actions", "text", "size", "path",
"children"}; `path` is the list of child indices from the desktop, which "act" takes back.

Run with Debian's /usr/bin/python3 (gir1.2-atspi-2.0).
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

MAX_DEPTH = 40
MAX_TEXT = 2000


def node(accessible, path, depth):
    entry = {"path": path, "role": accessible.get_role_name(), "name": accessible.get_name(),
             "description": accessible.get_description()}
    entry["states"] = sorted(s.value_nick for s in accessible.get_state_set().get_states())
    interfaces = accessible.get_interfaces()
    entry["actions"] = []
    if "Action" in interfaces:
        entry["actions"] = [Atspi.Action.get_action_name(accessible, i)
                            for i in range(Atspi.Action.get_n_actions(accessible))]
    entry["text"] = None
    if "Text" in interfaces:
        count = Atspi.Text.get_character_count(accessible)
        entry["text"] = Atspi.Text.get_text(accessible, 0, min(count, MAX_TEXT))
    entry["size"] = None
    if "Component" in interfaces:
        extents = Atspi.Component.get_extents(accessible, Atspi.CoordType.WINDOW)
        entry["size"] = [extents.width, extents.height]
    entry["children"] = []
    if depth < MAX_DEPTH:
        for index in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(index)
            if child is not None:
                try:
                    entry["children"].append(node(child, path + [index], depth + 1))
                except GLib.Error:
                    continue  # gone while being read
    return entry


def at(path):
    accessible = Atspi.get_desktop(0)
    for index in path:
        accessible = accessible.get_child_at_index(index)
    return accessible


def answer(request):
    desktop = Atspi.get_desktop(0)
    if request["op"] == "tree":
        apps = []
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            try:
                if app is not None and app.get_process_id() == request["pid"]:
                    apps.append(node(app, [index], 0))
            except GLib.Error:
                continue
        return {"apps": apps}
    target = at(request["path"])
    if request["op"] == "act":
        names = [Atspi.Action.get_action_name(target, i)
                 for i in range(Atspi.Action.get_n_actions(target))]
        return {"done": Atspi.Action.do_action(target, names.index(request["action"]))}
    raise ValueError("unknown request " + request["op"])


def main():
    Atspi.init()
    # A call that gets no answer (an application busy or gone) fails instead of waiting on.
    Atspi.set_timeout(5000, 15000)
    for line in sys.stdin:
        try:
            reply = answer(json.loads(line))
        except Exception as error:  # the test sees the failure and may ask again
            reply = {"error": "%s: %s" % (type(error).__name__, error)}
        sys.stdout.write(json.dumps(reply) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
