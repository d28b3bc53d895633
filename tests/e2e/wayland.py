"""A headless Wayland compositor for end-to-end tests: Debian's weston, started by the test.

Weston runs its headless backend, the desktop shell (the usual xdg-shell desktop, without
panel) and its debug extension, which logs every protocol request and event of every client.
A Wayland client cannot see other clients' windows, so the test reads what the program asked
of the compositor from that log: titles, app ids, transient parents, window geometry, and the
size and scale of the pictures it gave for its windows. (Weston 10's screenshots of a headless
output come out black, so they are not used.)

The headless backend has no seat: no pointer, no keyboard, and weston offers no way to inject
input into it. Tests that need a click drive the program through the accessibility bus
instead (accessibility.py), as a screen reader user does.

Run with Debian's /usr/bin/python3.
"""

import os
import re
import subprocess

from harness import wait_for

WESTON_INI = """\
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff000000
locking=false
startup-animation=none
animation=none
close-animation=none
focus-animation=none
[input-method]
path=
"""


class Compositor:
    """weston --backend=headless-backend.so on a socket of the program's runtime folder.

    Usable where harness.Program wants a display: `environment()` is what a client needs to
    reach it. The socket lives in `runtime_dir`, the test's own, so its name never collides
    with another run's.
    """

    def __init__(self, runtime_dir, scale=1, width=1920, height=1440):
        self.runtime_dir = runtime_dir
        os.makedirs(runtime_dir, mode=0o700, exist_ok=True)
        self.name = "wayland-quillora"
        self.scale = scale
        self.log_path = os.path.join(runtime_dir, "weston.log")
        config = os.path.join(runtime_dir, "weston.ini")
        with open(config, "w") as f:
            f.write(WESTON_INI)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime_dir)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.proc = subprocess.Popen(
            ["weston", "--backend=headless-backend.so",
             "--width=%d" % width, "--height=%d" % height, "--scale=%d" % scale,
             "--socket=" + self.name, "--config=" + config, "--idle-time=0",
             "--debug", "--logger-scopes=log,proto", "--log=" + self.log_path],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        socket = os.path.join(runtime_dir, self.name)
        try:
            # The desktop shell's own client is ready: windows get placed.
            wait_for(lambda: os.path.exists(socket) and ".desktop_ready(" in self.log()
                     or self.proc.poll() is not None, timeout=30, what="weston")
        except AssertionError:
            self.close()
            raise
        if self.proc.poll() is not None:
            raise RuntimeError("weston ended at start:\n" + self.log())

    def environment(self):
        return {"WAYLAND_DISPLAY": self.name, "GDK_BACKEND": "wayland",
                "XDG_RUNTIME_DIR": self.runtime_dir}

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def toplevels(self):
        """Every xdg_toplevel any client made so far, in order of creation."""
        return parse_toplevels(self.log())

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, 9)
                self.proc.wait()


class Toplevel:
    """One xdg_toplevel as its client set it up. Equal to the same toplevel read again from a
    longer log: `index` counts toplevels in order of creation."""

    def __init__(self, index, client, object_id):
        self.index = index
        self.client = client
        self.object_id = object_id
        self.title = None
        self.app_id = None
        self.parent = None  # the Toplevel it was made transient for
        self.geometry = None  # (x, y, width, height) of the last set_window_geometry
        self.buffer_scale = 1
        self.buffer_size = None  # (width, height) in pixels of the last picture attached
        self.destroyed = False

    def __eq__(self, other):
        return isinstance(other, Toplevel) and other.index == self.index

    def __hash__(self):
        return self.index

    def __repr__(self):
        return "Toplevel(%r, parent=%r, destroyed=%r)" % (
            self.title, self.parent.title if self.parent else None, self.destroyed)


_REQUEST = re.compile(r"\]\[proto\] client (\S+) rq (\w+)@(\d+)\.(\w+)\((.*)\)\s*$")


def parse_toplevels(log):
    """Follows the protocol log's requests: xdg surfaces and the wl_surfaces under them, the
    toplevels made of them and what each was told. Object ids are per client and reused once
    destroyed, so each id maps to the latest object of its client."""
    surfaces = {}  # (client, xdg_surface id) -> wl_surface id
    buffers = {}  # (client, wl_buffer id) -> (width, height)
    toplevel_of_xdg = {}  # (client, xdg_surface id) -> Toplevel
    toplevel_of_wl = {}  # (client, wl_surface id) -> Toplevel
    current = {}  # (client, xdg_toplevel id) -> Toplevel
    made = []
    for line in log.splitlines():
        match = _REQUEST.search(line)
        if not match:
            continue
        client, interface, object_id, request, args = match.groups()
        key = (client, object_id)
        if interface == "xdg_wm_base" and request == "get_xdg_surface":
            xdg, wl = re.findall(r"@(\d+)", args)
            surfaces[(client, xdg)] = wl
        elif interface == "xdg_surface" and request == "get_toplevel":
            [toplevel_id] = re.findall(r"@(\d+)", args)
            toplevel = Toplevel(len(made), client, toplevel_id)
            current[(client, toplevel_id)] = toplevel
            toplevel_of_xdg[key] = toplevel
            toplevel_of_wl[(client, surfaces.get(key))] = toplevel
            made.append(toplevel)
        elif interface == "xdg_surface" and request == "set_window_geometry" and key in toplevel_of_xdg:
            toplevel_of_xdg[key].geometry = tuple(int(v) for v in args.split(","))
        elif interface == "wl_shm_pool" and request == "create_buffer":
            values = args.split(", ")
            buffers[(client, re.findall(r"@(\d+)", values[0])[0])] = (int(values[2]), int(values[3]))
        elif interface == "wl_surface" and request == "attach" and key in toplevel_of_wl:
            buffer = re.findall(r"@(\d+)", args)
            if buffer and (client, buffer[0]) in buffers:
                toplevel_of_wl[key].buffer_size = buffers[(client, buffer[0])]
        elif interface == "wl_surface" and request == "set_buffer_scale" and key in toplevel_of_wl:
            toplevel_of_wl[key].buffer_scale = int(args)
        elif interface == "xdg_toplevel" and key in current:
            toplevel = current[key]
            if request == "set_title":
                toplevel.title = _string(args)
            elif request == "set_app_id":
                toplevel.app_id = _string(args)
            elif request == "set_parent":
                parent = re.findall(r"@(\d+)", args)
                toplevel.parent = current.get((client, parent[0])) if parent else None
            elif request == "destroy":
                toplevel.destroyed = True
                del current[key]
    return made


def _string(args):
    # The log writes a string argument in double quotes, as is.
    return args[1:-1] if args.startswith('"') and args.endswith('"') else args
