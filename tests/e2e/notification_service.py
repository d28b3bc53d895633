"""A stand-in desktop notification service for the end-to-end tests.

Owns org.freedesktop.Notifications on the session bus it is started on and records every
call as one JSON line in the file named by its first argument. A second argument, when given,
lists the capabilities it reports, comma-separated (by default "actions,body"). The test drives it through
its own interface, org.quillora.Test.NotificationService: Invoke(id, action) emits
ActionInvoked as a click on a notification does, and Close(id) emits NotificationClosed.

Run with Debian's /usr/bin/python3 (python3-gi).
"""

import json
import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"
TEST_INTERFACE = "org.quillora.Test.NotificationService"

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="org.quillora.Test.NotificationService">
    <method name="Invoke"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
    <method name="Close"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""


def main():
    log = open(sys.argv[1], "a", buffering=1)
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    state = {"next": 1}
    capabilities = sys.argv[2].split(",") if len(sys.argv) > 2 else ["actions", "body"]

    def record(entry):
        log.write(json.dumps(entry) + "\n")

    def emit(name, signature, values):
        connection.emit_signal(None, PATH, INTERFACE, name, GLib.Variant(signature, values))

    def on_call(conn, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = args
            nid = replaces or state["next"]
            if not replaces:
                state["next"] += 1
            record({"call": "Notify", "id": nid, "app": app, "replaces": replaces,
                    "summary": summary, "body": body, "actions": actions})
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        elif method == "CloseNotification":
            record({"call": "CloseNotification", "id": args[0]})
            invocation.return_value(None)
            emit("NotificationClosed", "(uu)", (args[0], 3))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (capabilities,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "quillora", "1", "1.2")))
        elif method == "Invoke":
            invocation.return_value(None)
            emit("ActionInvoked", "(us)", args)
        elif method == "Close":
            invocation.return_value(None)
            emit("NotificationClosed", "(uu)", (args[0], 2))

    for interface in node.interfaces:
        connection.register_object(PATH, interface, on_call, None, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        record({"call": "ready"})

    Gio.bus_own_name_on_connection(connection, BUS_NAME, Gio.BusNameOwnerFlags.NONE, acquired,
                                   lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
