"""The Windows setup program under Wine.

The test makes its own setup program from the Windows build's settings with one change: the
WebView2 bootstrapper's address points at a local service, which serves a stand-in
(webview2_bootstrapper_standin.c) that records its arguments and registers a runtime version.
One fresh Wine prefix serves the whole scenario, because making a prefix takes most of a
minute; the steps run in order and each starts from what the one before left:

  1. the download fails: setup ends with status 2 and its reason, and installs nothing;
  2. the bootstrapper fails: the same, after running it with the silent flags;
  3. no runtime registered: setup downloads and runs the bootstrapper, then installs;
  4. a runtime registered: setup downloads nothing and upgrades in place;
  5. Quillora running: setup stops with status 2 and its reason, and changes nothing;
  6. the quiet uninstall command removes everything but the web view's profile folder;
  7. /ALLUSERS installs for all users, and its uninstaller removes that installation.

Run with Debian's /usr/bin/python3 (python3-pefile); CTest passes the folders in the
environment (tests/packaging/CMakeLists.txt). Skips when the Windows build or Wine is missing.
"""

import glob
import http.server
import os
import re
import shutil
import subprocess
import threading
import time
import unittest

WINDOWS_BUILD_DIR = os.environ.get("QUILLORA_WINDOWS_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("QUILLORA_SOURCE_DIR", "")
WINE_DIR = os.environ.get("QUILLORA_SETUP_WINE_DIR", "")
IDENTIFIER = os.environ.get("QUILLORA_IDENTIFIER", "")
VERSION = os.environ.get("QUILLORA_VERSION", "")

PROGRAM = os.path.join(WINDOWS_BUILD_DIR, "Quillora.exe")
SETTINGS = os.path.join(WINDOWS_BUILD_DIR, "packaging", "setup_settings.nsh")
STANDIN = os.path.join(WINDOWS_BUILD_DIR, "tests", "packaging", "webview2_bootstrapper_standin.exe")
SCRIPT = os.path.join(SOURCE_DIR, "packaging", "windows", "setup.nsi")

UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + IDENTIFIER
RUNTIME_KEY = ("Software\\Wow6432Node\\Microsoft\\EdgeUpdate\\Clients\\"
               "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}")
BOOTSTRAPPER_PATH = "/webview2/MicrosoftEdgeWebview2Setup.exe"
STOPPED_BY_SETUP = 2
RUN_TIMEOUT = 300


def find_wine():
    for candidate in ("wine64", "/usr/lib/wine/wine64"):
        found = shutil.which(candidate)
        if found:
            return found
    return None


def windows_path(path):
    """The Wine path of a Linux file: drive Z: is the Linux root."""
    return "Z:" + path.replace("/", "\\")


def read_registry(path):
    """Reads a Wine registry file into {key (lower case): {value name (lower case): value}}.

    Strings and dwords only, which is all setup writes."""
    keys = {}
    current = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            header = re.match(r"^\[(.*)\] \d+", line)
            if header:
                current = keys.setdefault(header.group(1).replace("\\\\", "\\").lower(), {})
                continue
            value = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
            if current is None or not value:
                continue
            name, data = value.group(1).lower(), value.group(2)
            if data.startswith('"'):
                data = re.sub(r"\\(.)", r"\1", data[1:-1])
            elif data.startswith("dword:"):
                data = int(data[6:], 16)
            current[name] = data
    return keys


class BootstrapperService:
    """Serves the stand-in at BOOTSTRAPPER_PATH on 127.0.0.1, or 404 when `available` is false."""

    def __init__(self):
        self.available = True
        self.requests = []
        with open(STANDIN, "rb") as f:
            body = f.read()
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                service.requests.append(self.path)
                if self.path == BOOTSTRAPPER_PATH and service.available:
                    self.send_response(200)
                    self.send_header("Content-Type", "application/octet-stream")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                else:
                    self.send_error(404)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d%s" % (self.server.server_address[1], BOOTSTRAPPER_PATH)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class WindowsSetupTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not WINE_DIR:
            raise unittest.SkipTest("QUILLORA_SETUP_WINE_DIR is not set")
        for needed in (PROGRAM, SETTINGS, STANDIN):
            if not os.path.exists(needed):
                raise unittest.SkipTest(needed + " is not built; run scripts/test-windows first")
        cls.wine = find_wine()
        if cls.wine is None or shutil.which("makensis") is None:
            raise unittest.SkipTest("wine64 or makensis is missing; run scripts/setup")
        shutil.rmtree(WINE_DIR, True)
        os.makedirs(WINE_DIR)
        cls.service = BootstrapperService()
        cls.setup = os.path.join(WINE_DIR, "Quillora-%s-setup.exe" % VERSION)
        made = subprocess.run(
            ["makensis", "-V2", "-WX", "-DSETTINGS=" + SETTINGS,
             "-DBOOTSTRAPPER_URL=" + cls.service.url, "-DOUTFILE=" + cls.setup, SCRIPT],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if made.returncode != 0:
            cls.service.close()
            raise AssertionError("makensis failed:\n" + made.stdout)

        cls.prefix = os.path.join(WINE_DIR, "prefix")
        cls.home = os.path.join(WINE_DIR, "home")
        os.makedirs(cls.home)
        cls.record = os.path.join(WINE_DIR, "bootstrapper-arguments.txt")
        started = time.monotonic()
        cls.wine_run(["wineboot", "-i"])
        print("Wine prefix made in %.0f s" % (time.monotonic() - started))
        users = [u for u in glob.glob(os.path.join(cls.prefix, "drive_c/users/*"))
                 if os.path.basename(u) != "Public"]
        cls.user = users[0]
        cls.local = os.path.join(cls.user, "AppData/Local")
        cls.per_user_folder = os.path.join(cls.local, "Programs/Quillora")

    @classmethod
    def tearDownClass(cls):
        cls.service.close()

    @classmethod
    def wine_environment(cls, env=None):
        environment = dict(os.environ, WINEPREFIX=cls.prefix, HOME=cls.home, WINEDEBUG="-all",
                           WINEDLLOVERRIDES="mscoree,mshtml=",
                           QUILLORA_STANDIN_RECORD=windows_path(cls.record))
        environment.pop("DISPLAY", None)
        environment.pop("WAYLAND_DISPLAY", None)
        environment.update(env or {})
        return environment

    @classmethod
    def wait_for_wine(cls):
        """Waits for every Wine process to end (the uninstaller runs on from a copy of itself)
        and for the registry to be written to its files."""
        subprocess.run([os.path.join(os.path.dirname(cls.wine), "wineserver"), "-w"],
                       env=cls.wine_environment(), timeout=RUN_TIMEOUT)

    @classmethod
    def wine_run(cls, arguments, env=None, wait=True):
        done = subprocess.run([cls.wine] + arguments, env=cls.wine_environment(env),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_TIMEOUT)
        if wait:
            cls.wait_for_wine()
        return done.returncode, done.stderr.decode("utf-8", "replace")

    def run_setup(self, *arguments, env=None, wait=True):
        requests_before = len(self.service.requests)
        status, stderr = self.wine_run([self.setup, "/S", *arguments], env, wait)
        return status, stderr, self.service.requests[requests_before:]

    def recorded_arguments(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record, encoding="utf-8") as f:
            return f.read().splitlines()

    def user_keys(self):
        return read_registry(os.path.join(self.prefix, "user.reg"))

    def machine_keys(self):
        return read_registry(os.path.join(self.prefix, "system.reg"))

    def start_menu(self, all_users=False):
        if all_users:
            root = os.path.join(self.prefix, "drive_c/ProgramData")
        else:
            root = os.path.join(self.user, "AppData/Roaming")
        return os.path.join(root, "Microsoft/Windows/Start Menu/Programs/Quillora.lnk")

    def assertNothingInstalled(self):
        self.assertFalse(os.path.exists(self.per_user_folder))
        self.assertNotIn(UNINSTALL_KEY.lower(), self.user_keys())
        self.assertNotIn(UNINSTALL_KEY.lower(), self.machine_keys())
        self.assertFalse(os.path.exists(self.start_menu()))
        self.assertFalse(os.path.exists(os.path.join(self.user, "Desktop/Quillora.lnk")))

    def test_0_version_resource_is_the_programs(self):
        import pefile
        image = pefile.PE(self.setup)
        strings = {}
        for info in image.FileInfo[0]:
            for table in getattr(info, "StringTable", []):
                self.assertEqual(table.LangID, b"000004b0")
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        self.assertEqual(strings, {"ProductName": "Quillora", "FileDescription": "Quillora",
                                   "FileVersion": VERSION, "ProductVersion": VERSION})
        fixed = image.VS_FIXEDFILEINFO[0]
        numbers = [int(n) for n in (VERSION + ".0").split(".")]
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS),
                         ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3]))
        self.assertEqual(image.FILE_HEADER.Machine, 0x8664)

    def test_1_failed_download_installs_nothing(self):
        self.service.available = False
        try:
            status, stderr, requests = self.run_setup()
        finally:
            self.service.available = True
        self.assertEqual(requests, [BOOTSTRAPPER_PATH])
        self.assertEqual(status, STOPPED_BY_SETUP, stderr)
        self.assertIn(
            "Quillora was not installed: it needs the Microsoft Edge WebView2 Runtime, which "
            "could not be installed. The server at %s answered with status 404.\r\n"
            % self.service.url, stderr)
        self.assertEqual(self.recorded_arguments(), [])
        self.assertNothingInstalled()

    def test_2_failed_bootstrapper_installs_nothing(self):
        status, stderr, requests = self.run_setup(env={"QUILLORA_STANDIN_EXIT": "7"})
        self.assertEqual(requests, [BOOTSTRAPPER_PATH])
        self.assertEqual(status, STOPPED_BY_SETUP, stderr)
        self.assertIn(
            "Quillora was not installed: it needs the Microsoft Edge WebView2 Runtime, which "
            "could not be installed. The Microsoft Edge WebView2 Runtime setup ended with error "
            "code 7.\r\n", stderr)
        self.assertEqual(self.recorded_arguments(), ["/silent /install"])
        self.assertNothingInstalled()

    def test_3_without_runtime_downloads_it_and_installs_per_user(self):
        status, stderr, requests = self.run_setup()
        self.assertEqual(status, 0, stderr)
        self.assertEqual(requests, [BOOTSTRAPPER_PATH])
        self.assertEqual(self.recorded_arguments(), ["/silent /install"] * 2)
        self.assertIn(RUNTIME_KEY.lower(), self.machine_keys())

        with open(PROGRAM, "rb") as built, open(
                os.path.join(self.per_user_folder, "Quillora.exe"), "rb") as installed:
            self.assertEqual(built.read(), installed.read())
        self.assertEqual(sorted(os.listdir(self.per_user_folder)), ["Quillora.exe", "uninstall.exe"])
        self.assertTrue(os.path.exists(self.start_menu()))
        self.assertTrue(os.path.exists(os.path.join(self.user, "Desktop/Quillora.lnk")))

        folder = "C:\\users\\%s\\AppData\\Local\\Programs\\Quillora" % os.path.basename(self.user)
        entry = self.user_keys()[UNINSTALL_KEY.lower()]
        self.assertEqual(entry["displayname"], "Quillora")
        self.assertEqual(entry["displayversion"], VERSION)
        self.assertEqual(entry["publisher"], "The Quillora developers")
        self.assertEqual(entry["displayicon"], folder + "\\Quillora.exe,0")
        self.assertEqual(entry["installlocation"], folder)
        self.assertEqual(entry["uninstallstring"], '"%s\\uninstall.exe"' % folder)
        self.assertEqual(entry["quietuninstallstring"], '"%s\\uninstall.exe" /S' % folder)
        self.assertGreater(entry["estimatedsize"], os.path.getsize(PROGRAM) // 1024)
        self.assertNotIn(UNINSTALL_KEY.lower(), self.machine_keys())

    def test_4_with_runtime_downloads_nothing_and_upgrades_in_place(self):
        status, stderr, requests = self.run_setup()
        self.assertEqual(status, 0, stderr)
        self.assertEqual(requests, [])
        self.assertEqual(self.recorded_arguments(), ["/silent /install"] * 2)
        self.assertEqual(sorted(os.listdir(self.per_user_folder)), ["Quillora.exe", "uninstall.exe"])
        self.assertIn(UNINSTALL_KEY.lower(), self.user_keys())

    def test_5_running_program_stops_setup(self):
        program = os.path.join(self.per_user_folder, "Quillora.exe")
        # Setup makes the desktop shortcut again whenever it installs.
        shortcut = os.path.join(self.user, "Desktop/Quillora.lnk")
        os.remove(shortcut)
        # The stand-in holds Quillora.exe's file the way Windows holds a running program's.
        holder = subprocess.Popen([self.wine, STANDIN], env=self.wine_environment(
            {"QUILLORA_STANDIN_HOLD": windows_path(program)}))
        try:
            deadline = time.monotonic() + RUN_TIMEOUT
            while not os.path.exists(program + ".held"):
                self.assertIsNone(holder.poll(), "the stand-in could not hold the program")
                self.assertLess(time.monotonic(), deadline, "the stand-in did not hold the program")
                time.sleep(0.1)
            status, stderr, requests = self.run_setup(wait=False)
        finally:
            open(program + ".release", "w").close()
            holder.wait(RUN_TIMEOUT)
            self.wait_for_wine()
            for marker in (".held", ".release"):
                os.remove(program + marker)
        self.assertEqual(status, STOPPED_BY_SETUP, stderr)
        self.assertIn("Quillora is running. Close it and run setup again.\r\n", stderr)
        self.assertEqual(requests, [])
        self.assertFalse(os.path.exists(shortcut))
        self.assertEqual(sorted(os.listdir(self.per_user_folder)), ["Quillora.exe", "uninstall.exe"])

    def test_6_quiet_uninstall_keeps_only_the_profile_folder(self):
        profile = os.path.join(self.local, IDENTIFIER)
        os.makedirs(profile)
        with open(os.path.join(profile, "cookies.sqlite"), "wb") as f:
            f.write(b"signed in")
        command = self.user_keys()[UNINSTALL_KEY.lower()]["quietuninstallstring"]
        program, argument = re.match(r'^"([^"]+)" (/S)$', command).groups()
        status, stderr = self.wine_run([program, argument])
        self.assertEqual(status, 0, stderr)
        self.assertNothingInstalled()
        self.assertFalse(os.path.exists(os.path.dirname(self.per_user_folder) + "/Quillora"))
        with open(os.path.join(profile, "cookies.sqlite"), "rb") as f:
            self.assertEqual(f.read(), b"signed in")

    def test_7_all_users_install_and_uninstall(self):
        status, stderr, requests = self.run_setup("/ALLUSERS")
        self.assertEqual(status, 0, stderr)
        self.assertEqual(requests, [])
        folder = os.path.join(self.prefix, "drive_c/Program Files/Quillora")
        self.assertEqual(sorted(os.listdir(folder)), ["Quillora.exe", "uninstall.exe"])
        self.assertTrue(os.path.exists(self.start_menu(all_users=True)))
        entry = self.machine_keys()[UNINSTALL_KEY.lower()]
        self.assertEqual(entry["installlocation"], "C:\\Program Files\\Quillora")
        self.assertNotIn(UNINSTALL_KEY.lower(), self.user_keys())

        status, stderr = self.wine_run([os.path.join(folder, "uninstall.exe"), "/S"])
        self.assertEqual(status, 0, stderr)
        self.assertFalse(os.path.exists(folder))
        self.assertFalse(os.path.exists(self.start_menu(all_users=True)))
        self.assertNotIn(UNINSTALL_KEY.lower(), self.machine_keys())


if __name__ == "__main__":
    unittest.main()
