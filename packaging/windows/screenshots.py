#!/usr/bin/python3
"""Takes pictures of the setup program's and the uninstaller's pages under Wine, for docs/.

  packaging/windows/screenshots.py --work DIR [--setup FILE] [--standin FILE] [--out DIR]

Runs on a virtual display (Xvfb) in a fresh Wine prefix under DIR, with Wine's virtual
desktop so that the dialogs carry their frames. The WebView2 Runtime is registered first by
the bootstrapper's stand-in, as on a machine that has it. Each page is saved when the screen
has changed and then stayed still; Return moves to the next page, as a user's Enter would.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

DESKTOP = "640x480"
# (file name, keys that leave the page), in the order the pages come.
SETUP_PAGES = [
    ("setup-1-welcome.png", ["Return"]),
    ("setup-2-install-mode.png", ["Return"]),
    ("setup-3-folder.png", ["Return"]),
    ("setup-4-components.png", ["Return"]),
    # The finish page's "Run Quillora" box is ticked; Space clears it before Finish.
    ("setup-5-finish.png", ["space", "Return"]),
]
UNINSTALL_PAGES = [
    ("uninstall-1-confirm.png", ["Return"]),
    ("uninstall-2-finish.png", ["Return"]),
]


def capture(display):
    """Wine's desktop window as an X window dump; empty while there is none. The uninstaller
    runs on from a copy of itself, which makes the desktop window anew."""
    window = find_desktop(display, timeout=5)
    if window is None:
        return b""
    done = subprocess.run(["xwd", "-silent", "-id", window], env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout if done.returncode == 0 else b""


def shows_a_dialog(picture):
    """An empty desktop is one colour; a dialog brings text, frames and icons."""
    if len(picture) < 4 * 640 * 200:
        return False
    pixels = {picture[i:i + 4] for i in range(len(picture) - 4 * 640 * 200, len(picture), 4 * 7)}
    return len(pixels) > 8


def next_page(display, previous, timeout=120):
    """The screen once it shows a page other than `previous` and has stayed the same for a
    second."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        picture = capture(display)
        digest = hashlib.sha256(picture).digest()
        if (digest != previous and last is not None and digest == last[0]
                and shows_a_dialog(picture)):
            return picture, digest
        last = (digest, picture)
        time.sleep(1)
    raise SystemExit("the page did not appear within %d s" % timeout)


def find_desktop(display, timeout=120):
    """The X window of Wine's desktop; None when there has been none for `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        found = subprocess.run(["xdotool", "search", "--name", "Wine desktop"],
                               env=dict(os.environ, DISPLAY=display), stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True).stdout.split()
        if found:
            return found[-1]
        if time.monotonic() > deadline:
            return None
        time.sleep(1)


def walk(display, env, wine, program, pages, out):
    subprocess.Popen([wine, "explorer", "/desktop=Quillora," + DESKTOP, program], env=env)
    previous = None
    for name, keys in pages:
        picture, previous = next_page(display, previous)
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "xwd_to_png.py"),
                        os.path.join(out, name)], input=picture, check=True)
        print("saved", name)
        desktop = find_desktop(display, timeout=5)
        if desktop is not None:
            subprocess.run(["xdotool", "windowfocus", "--sync", desktop], env=env, check=False)
        for key in keys:
            subprocess.run(["xdotool", "key", key], env=env, check=True)
            time.sleep(0.5)
    # The desktop stays for the next program; the dialog's end is the end of this one.
    deadline = time.monotonic() + 120
    while shows_a_dialog(capture(display)):
        if time.monotonic() > deadline:
            raise SystemExit("the last page did not close")
        time.sleep(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True, help="a folder for the prefix, made afresh")
    parser.add_argument("--setup", default=os.path.join(ROOT, "build/windows/Quillora-0.1.0-setup.exe"))
    parser.add_argument("--standin", default=os.path.join(
        ROOT, "build/windows/tests/packaging/webview2_bootstrapper_standin.exe"))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs/installers"))
    args = parser.parse_args()

    wine = shutil.which("wine64") or "/usr/lib/wine/wine64"
    shutil.rmtree(args.work, True)
    os.makedirs(os.path.join(args.work, "home"))
    os.makedirs(args.out, exist_ok=True)
    display = ":%d" % (150 + os.getpid() % 50)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp"])
    try:
        env = dict(os.environ, DISPLAY=display, WINEPREFIX=os.path.join(args.work, "prefix"),
                   HOME=os.path.join(args.work, "home"), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        env.pop("WAYLAND_DISPLAY", None)
        subprocess.run([wine, "wineboot", "-i"], env=env, check=True)
        # Setup refuses Windows before 10 version 1903; Debian's Wine plays Windows 7 unless
        # told otherwise, and its Windows 10 is version 1903.
        subprocess.run([wine, "winecfg", "-v", "win10"], env=env, check=True)
        subprocess.run([wine, args.standin], env=env, check=True)
        walk(display, env, wine, args.setup, SETUP_PAGES, args.out)
        users = [u for u in os.listdir(os.path.join(args.work, "prefix/drive_c/users")) if u != "Public"]
        uninstaller = "C:\\users\\%s\\AppData\\Local\\Programs\\Quillora\\uninstall.exe" % users[0]
        walk(display, env, wine, uninstaller, UNINSTALL_PAGES, args.out)
        subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-k"], env=env)
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
