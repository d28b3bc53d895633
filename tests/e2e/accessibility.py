"""The accessibility bus for end-to-end tests, and what a screen reader sees on it.

A test gets a session bus of its own; the program started with `environment()` registers
with the accessibility bus that at-spi2-core's launcher starts for that session (the harness
turns the bridge off for every other test). The tree is read, and buttons pressed, by
atspi_reader.py in a child process on the same bus.
"""

import json
import os
import select
import subprocess
import threading

from harness import wait_for

HERE = os.path.dirname(os.path.abspath(__file__))


class AccessibilityBus:
    """A session bus and the accessibility bus its launcher starts. `runtime_dir` is the
    program's XDG_RUNTIME_DIR: the launcher puts the accessibility bus's socket there (without
    one, in a folder every run shares)."""

    def __init__(self, runtime_dir):
        os.makedirs(runtime_dir, mode=0o700, exist_ok=True)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime_dir)
        env.pop("DISPLAY", None)
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                    env=env, start_new_session=True)
        self.address = self.bus.stdout.readline().strip()
        env = dict(env, DBUS_SESSION_BUS_ADDRESS=self.address)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        self.reader = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "atspi_reader.py")],
                                       env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, text=True)
        self._lock = threading.Lock()

    def environment(self):
        """What the program needs to show itself on this bus."""
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "NO_AT_BRIDGE": None,
                "AT_SPI_BUS_ADDRESS": None}

    def ask(self, request, timeout=120.0):
        with self._lock:
            self.reader.stdin.write(json.dumps(request) + "\n")
            self.reader.stdin.flush()
            # The reader's own calls time out (atspi_reader.py); this is for a reader stuck
            # anyway, which would otherwise hold the test until CTest ends it.
            if not select.select([self.reader.stdout], [], [], timeout)[0]:
                self.reader.kill()
                raise AssertionError("the AT-SPI reader did not answer %r" % request)
            line = self.reader.stdout.readline()
        if not line:
            raise AssertionError("the AT-SPI reader ended")
        return json.loads(line)

    def tree(self, pid):
        """The accessible nodes of process `pid`'s applications (see atspi_reader.py)."""
        reply = self.ask({"op": "tree", "pid": pid})
        if "error" in reply:
            raise AssertionError("the accessible tree could not be read: " + reply["error"])
        return reply["apps"]

    def act(self, node, action=None):
        """Does `action` on `node`, by default its first: "click" for GTK's buttons, "press"
        for the engine's."""
        if not node["actions"]:
            raise AssertionError("%s %r offers no action" % (node["role"], node["name"]))
        action = action or node["actions"][0]
        reply = self.ask({"op": "act", "path": node["path"], "action": action})
        if "error" in reply:
            raise AssertionError("%s on %s %r: %s" % (action, node["role"], node["name"], reply["error"]))

    def wait_node(self, pid, what="a node", timeout=60.0, **match):
        """Waits until process `pid` shows a node matching `match` (see find()); returns it."""
        return wait_for(lambda: find(self.tree(pid), **match), timeout=timeout, interval=0.25,
                        what=what)

    def close(self):
        try:
            self.reader.stdin.close()
        except BrokenPipeError:
            pass  # killed after it stopped answering
        self.reader.wait()
        self.reader.stdout.close()
        # The bus launcher and registry leave with the bus.
        self.bus.terminate()
        self.bus.wait()
        self.bus.stdout.close()



class WithAccessibilityBus:
    """A test case mixin: the program starts on an accessibility bus of the test's own."""

    def setUp(self):
        super().setUp()
        self.a11y = AccessibilityBus(os.path.join(self.home, "runtime"))
        self.addCleanup(self.a11y.close)

    def start(self):
        self.program = self.launch(env=self.a11y.environment())
        return self.program


def walk(nodes):
    for node in nodes:
        yield node
        yield from walk(node["children"])


def find(nodes, role=None, name=None, state=None, inside=None):
    """The first node (depth first) with that role and name (and state), if any; `inside`
    names a role and name, (role, name), the node must be under."""
    if inside is not None:
        outer = find(nodes, role=inside[0], name=inside[1])
        if outer is None:
            return None
        nodes = outer["children"]
    for node in walk(nodes):
        if ((role is None or node["role"] == role) and (name is None or node["name"] == name)
                and (state is None or state in node["states"])):
            return node
    return None
