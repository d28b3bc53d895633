"""The Windows setup program under Wine.

The test makes its own setup programs from the Windows build's settings with these changes:
the WebView2 bootstrapper's address points at a local service, which serves a stand-in
(webview2_bootstrapper_standin.c) that records its arguments and registers a runtime version;
the stand-in is signed with a certificate made for the run ("Quillora Test Signer", issued by
a test root that the run adds to Wine's trusted roots), and the setup program under test
expects that signer, and is itself signed with it through the signing command. A second setup
program keeps the shipped signer, Microsoft's. One fresh Wine prefix (set to Windows 10 version
1903) serves the whole scenario, because making a prefix takes most of a minute; the steps run
in order and each starts from what the one before left:

  1. Windows older than 10 version 1903 is refused;
  2. the download fails: setup ends with status 2 and its reason, and installs nothing;
  3. a bootstrapper that is unsigned, changed after signing, or signed by someone else is
     refused, never run, and nothing is installed;
  4. the bootstrapper fails: the same, after running it with the silent flags;
  5. no runtime registered: setup downloads and runs the bootstrapper, then installs; the
     installed Quillora.exe, which fails for want of icu.dll, shows its report in a message
     box when it has no standard error, and only writes it when it has;
  6. a runtime registered: setup downloads nothing and upgrades in place, without the
     shortcuts the user removed;
  7. Quillora running: setup stops with status 2 and its reason, and changes nothing;
  8. a newer version installed is kept unless /FORCE; a copy in another folder is replaced;
  9. the quiet uninstall command has done its work when it returns, and removes everything but
     the web view's profile folder;
 10. /ALLUSERS counts only a runtime installed for all users, an upgrade keeps that mode, and
     the uninstaller removes that installation.

Run with Debian's /usr/bin/python3 (python3-pefile); CTest passes the folders in the
environment (tests/packaging/CMakeLists.txt). Skips when the Windows build or Wine is missing.
"""

import glob
import http.server
import os
import re
import shutil
import subprocess
import tempfile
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
TEST_PROGRAMS = os.path.join(WINDOWS_BUILD_DIR, "tests", "packaging")
STANDIN = os.path.join(TEST_PROGRAMS, "webview2_bootstrapper_standin.exe")
MESSAGE_BOX_READER = os.path.join(TEST_PROGRAMS, "message_box_reader.exe")
SCRIPT = os.path.join(SOURCE_DIR, "packaging", "windows", "setup.nsi")
ADDRESS_CHECK = os.path.join(SOURCE_DIR, "cmake", "bootstrapper_address.cmake")

UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + IDENTIFIER
CLIENT_KEY = "Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
RUNTIME_KEY = "Software\\Wow6432Node\\" + CLIENT_KEY
BOOTSTRAPPER_PATH = "/webview2/MicrosoftEdgeWebview2Setup.exe"
TEST_SIGNER = "Quillora Test Signer"
STOPPED_BY_SETUP = 2
RUN_TIMEOUT = 300
NOT_INSTALLED = ("Quillora was not installed: it needs the Microsoft Edge WebView2 Runtime, which "
                 "could not be installed. ")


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


def run_checked(arguments, **options):
    done = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          **options)
    if done.returncode != 0:
        raise AssertionError("%s failed:\n%s" % (arguments[0], done.stdout))
    return done.stdout


class Signing:
    """A test root and a code-signing certificate it issued, made with openssl for this run, and
    a signing command (osslsigncode) that signs a file in place, as QUILLORA_WINDOWS_SIGN_COMMAND
    does."""

    def __init__(self, folder):
        os.makedirs(folder)
        self.root = os.path.join(folder, "root.pem")
        self.root_der = os.path.join(folder, "root.der")
        self.certificate = os.path.join(folder, "signer.pem")
        self.key = os.path.join(folder, "signer.key")
        root_key = os.path.join(folder, "root.key")
        request = os.path.join(folder, "signer.csr")
        extensions = os.path.join(folder, "signer.ext")
        with open(extensions, "w") as f:
            f.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                    "extendedKeyUsage=codeSigning\n")
        run_checked(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                     "-keyout", root_key, "-out", self.root, "-subj", "/CN=Quillora Test Root",
                     "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign"])
        run_checked(["openssl", "x509", "-in", self.root, "-outform", "DER", "-out", self.root_der])
        run_checked(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key,
                     "-out", request, "-subj", "/CN=%s/O=Quillora tests" % TEST_SIGNER])
        run_checked(["openssl", "x509", "-req", "-in", request, "-CA", self.root, "-CAkey",
                     root_key, "-CAcreateserial", "-days", "2", "-out", self.certificate,
                     "-extfile", extensions])
        self.command = os.path.join(folder, "sign")
        with open(self.command, "w") as f:
            f.write('#!/bin/sh\nset -e\nosslsigncode sign -certs "%s" -key "%s" -h sha256 '
                    '-n Quillora -in "$1" -out "$1.signed" >/dev/null\nmv "$1.signed" "$1"\n'
                    % (self.certificate, self.key))
        os.chmod(self.command, 0o755)

    def sign_copy(self, source, target):
        shutil.copyfile(source, target)
        run_checked([self.command, target])

    def verify(self, path):
        """osslsigncode's verdict on the file's signature: its output, which ends in
        "Succeeded" when the signature is good and made by the test certificate."""
        done = subprocess.run(["osslsigncode", "verify", "-CAfile", self.root, "-in", path],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return done.stdout


class VirtualDisplay:
    """An Xvfb display of its own: Wine shows windows, message boxes included, only on a
    display (without one, creating a window fails)."""

    def __enter__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise AssertionError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.name = ":" + number.decode().strip()
        return self

    def __exit__(self, *exception):
        self.xvfb.terminate()
        self.xvfb.wait(RUN_TIMEOUT)


class BootstrapperService:
    """Serves `body` at BOOTSTRAPPER_PATH on 127.0.0.1, or 404 when it is None."""

    def __init__(self, body):
        self.body = body
        self.requests = []
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                service.requests.append(self.path)
                body = service.body
                if self.path == BOOTSTRAPPER_PATH and body is not None:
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
        for needed in (PROGRAM, SETTINGS, STANDIN, MESSAGE_BOX_READER):
            if not os.path.exists(needed):
                raise unittest.SkipTest(needed + " is not built; run scripts/test-windows first")
        cls.wine = find_wine()
        if cls.wine is None or shutil.which("makensis") is None:
            raise unittest.SkipTest("wine64 or makensis is missing; run scripts/setup")
        for tool in ("osslsigncode", "openssl"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest(tool + " is missing; run scripts/setup")
        shutil.rmtree(WINE_DIR, True)
        os.makedirs(WINE_DIR)
        cls.signing = Signing(os.path.join(WINE_DIR, "signing"))
        cls.bootstrappers = {}
        signed = os.path.join(WINE_DIR, "bootstrapper-signed.exe")
        cls.signing.sign_copy(STANDIN, signed)
        with open(STANDIN, "rb") as f:
            cls.bootstrappers["unsigned"] = f.read()
        with open(signed, "rb") as f:
            cls.bootstrappers["signed"] = f.read()
        # One byte of the code changed after signing: the signature no longer matches.
        tampered = bytearray(cls.bootstrappers["signed"])
        tampered[0x400] ^= 0xFF
        cls.bootstrappers["tampered"] = bytes(tampered)

        cls.service = BootstrapperService(cls.bootstrappers["signed"])
        # The setup program under test: signed, and expecting the test signer.
        cls.setup = os.path.join(WINE_DIR, "Quillora-%s-setup.exe" % VERSION)
        cls.make_setup(cls.setup, "-DBOOTSTRAPPER_SIGNER=" + TEST_SIGNER,
                       "-DSIGN_COMMAND=" + cls.signing.command)
        # The same with the shipped signer.
        cls.shipped_signer_setup = os.path.join(WINE_DIR, "shipped-signer-setup.exe")
        cls.make_setup(cls.shipped_signer_setup)

        cls.prefix = os.path.join(WINE_DIR, "prefix")
        cls.home = os.path.join(WINE_DIR, "home")
        os.makedirs(cls.home)
        cls.record = os.path.join(WINE_DIR, "bootstrapper-arguments.txt")
        started = time.monotonic()
        cls.wine_run(["wineboot", "-i"])
        print("Wine prefix made in %.0f s" % (time.monotonic() - started))
        # Debian's Wine plays Windows 7 unless told otherwise; its Windows 10 is version 1903
        # (build 18362), the oldest that setup accepts. A copy of the setup program under
        # another name keeps Windows 7 (Wine's settings per program).
        cls.older_windows_setup = os.path.join(WINE_DIR, "older-windows-setup.exe")
        shutil.copyfile(cls.setup, cls.older_windows_setup)
        # Wine's call trace (WINEDEBUG=+relay) is limited to the calls test 5c looks for.
        cls.import_registry({
            "HKEY_CURRENT_USER\\Software\\Wine": {"Version": "win10"},
            "HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\older-windows-setup.exe":
                {"Version": "win7"},
            "HKEY_CURRENT_USER\\Software\\Wine\\Debug": {"RelayInclude":
                "shcore.SetCurrentProcessExplicitAppUserModelID;"
                "shell32.SetCurrentProcessExplicitAppUserModelID;kernel32.LoadLibraryExW"}})
        status, _ = cls.wine_run([STANDIN], {"QUILLORA_STANDIN_TRUST":
                                             windows_path(cls.signing.root_der)})
        if status != 0:
            raise AssertionError("the test root could not be trusted (status %d)" % status)
        users = [u for u in glob.glob(os.path.join(cls.prefix, "drive_c/users/*"))
                 if os.path.basename(u) != "Public"]
        cls.user = users[0]
        cls.local = os.path.join(cls.user, "AppData/Local")
        cls.per_user_folder = os.path.join(cls.local, "Programs/Quillora")
        cls.other_folder = os.path.join(cls.prefix, "drive_c/Apps/Quillora")
        cls.all_users_folder = os.path.join(cls.prefix, "drive_c/Program Files/Quillora")

    @classmethod
    def tearDownClass(cls):
        cls.service.close()

    @classmethod
    def make_setup(cls, output, *definitions):
        run_checked(["makensis", "-V2", "-WX", "-DSETTINGS=" + SETTINGS,
                     "-DBOOTSTRAPPER_URL=" + cls.service.url, "-DOUTFILE=" + output,
                     *definitions, SCRIPT])

    @classmethod
    def import_registry(cls, keys):
        """Writes {key: {name: string value or None to delete}} into Wine's registry, in one
        run of regedit (each Wine run costs seconds)."""
        lines = ["Windows Registry Editor Version 5.00", ""]
        for key, values in keys.items():
            lines.append("[%s]" % key)
            for name, value in values.items():
                lines.append('"%s"=%s' % (name, "-" if value is None else '"%s"' % value))
            lines.append("")
        path = os.path.join(WINE_DIR, "import.reg")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\r\n".join(lines))
        status, stderr = cls.wine_run(["regedit", "/S", windows_path(path)])
        if status != 0:
            raise AssertionError("regedit failed: " + stderr)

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
        """Runs a program under Wine; returns its status and standard error. The output goes
        through files, not pipes: programs that Wine starts on the side (its desktop process)
        inherit them and may outlive the program."""
        with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as errors:
            done = subprocess.run([cls.wine] + arguments, env=cls.wine_environment(env),
                                  stdout=output, stderr=errors, timeout=RUN_TIMEOUT)
            if wait:
                cls.wait_for_wine()
            output.seek(0)
            errors.seek(0)
            cls.last_output = output.read().decode("utf-8", "replace")
            return done.returncode, errors.read().decode("utf-8", "replace")

    def run_setup(self, *arguments, env=None, wait=True, setup=None):
        requests_before = len(self.service.requests)
        status, stderr = self.wine_run([setup or self.setup, "/S", *arguments], env, wait)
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

    def desktop_shortcut(self):
        return os.path.join(self.user, "Desktop/Quillora.lnk")

    def assertNothingInstalled(self):
        self.assertFalse(os.path.exists(self.per_user_folder))
        self.assertNotIn(UNINSTALL_KEY.lower(), self.user_keys())
        self.assertNotIn(UNINSTALL_KEY.lower(), self.machine_keys())
        self.assertFalse(os.path.exists(self.start_menu()))
        self.assertFalse(os.path.exists(self.desktop_shortcut()))

    def assertStoppedBefore(self, status, stderr, reason):
        self.assertEqual(status, STOPPED_BY_SETUP, stderr)
        self.assertIn(reason + "\r\n", stderr)

    def test_00_version_resource_is_the_programs(self):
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

    def test_00_runs_with_the_users_rights(self):
        import pefile
        image = pefile.PE(self.setup)
        manifests = [entry for entry in image.DIRECTORY_ENTRY_RESOURCE.entries
                     if entry.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]]
        data = manifests[0].directory.entries[0].directory.entries[0].data.struct
        manifest = image.get_data(data.OffsetToData, data.Size).decode("utf-8")
        self.assertRegex(manifest, r'<requestedExecutionLevel level="asInvoker"')

    def test_00_signing_command_signs_the_setup_program(self):
        self.assertTrue(self.signing.verify(self.setup).rstrip().endswith("Succeeded"))
        # A build without the command signs nothing.
        self.assertIn("No signature found", self.signing.verify(self.shipped_signer_setup))

    def test_00_bootstrapper_address_must_be_https(self):
        for address, accepted in [
                ("https://go.microsoft.com/fwlink/p/?LinkId=2124703", True),
                ("http://go.microsoft.com/fwlink/p/?LinkId=2124703", False),
                ("HTTP://example.com/setup.exe", False),
                ("ftp://example.com/setup.exe", False),
                ("https://", False),
                ("https:///setup.exe", False),
                ("//example.com/setup.exe", False),
                ("", False)]:
            with self.subTest(address=address):
                done = subprocess.run(
                    ["cmake", "-DQUILLORA_WEBVIEW2_BOOTSTRAPPER_URL=" + address, "-P",
                     ADDRESS_CHECK], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                self.assertEqual(done.returncode == 0, accepted, done.stdout)
                if not accepted:
                    self.assertIn("QUILLORA_WEBVIEW2_BOOTSTRAPPER_URL must be an https address, "
                                  'not "%s"' % address, " ".join(done.stdout.split()))

    def test_01_windows_before_1903_is_refused(self):
        status, stderr, requests = self.run_setup(setup=self.older_windows_setup)
        self.assertStoppedBefore(status, stderr,
                                 "Quillora needs Windows 10 version 1903 or later.")
        self.assertEqual(requests, [])
        self.assertNothingInstalled()

    def test_02_failed_download_installs_nothing(self):
        self.service.body = None
        try:
            status, stderr, requests = self.run_setup()
        finally:
            self.service.body = self.bootstrappers["signed"]
        self.assertEqual(requests, [BOOTSTRAPPER_PATH])
        self.assertStoppedBefore(status, stderr, NOT_INSTALLED + "The server at %s answered "
                                 "with status 404." % self.service.url)
        self.assertEqual(self.recorded_arguments(), [])
        self.assertNothingInstalled()

    def test_03_bootstrapper_without_the_right_signature_is_not_run(self):
        prefix = "The downloaded Microsoft Edge WebView2 Runtime setup"
        for served, setup, reason in [
                ("unsigned", self.setup, prefix + " is not signed, so it was not run."),
                ("tampered", self.setup, "The signature of the downloaded Microsoft Edge "
                 "WebView2 Runtime setup is not valid (error 0x80096010), so it was not run."),
                ("signed", self.shipped_signer_setup, prefix + ' is signed by "%s", not by '
                 '"Microsoft Corporation", so it was not run.' % TEST_SIGNER)]:
            with self.subTest(served=served):
                self.service.body = self.bootstrappers[served]
                try:
                    status, stderr, requests = self.run_setup(setup=setup)
                finally:
                    self.service.body = self.bootstrappers["signed"]
                self.assertEqual(requests, [BOOTSTRAPPER_PATH])
                self.assertStoppedBefore(status, stderr, NOT_INSTALLED + reason)
                self.assertEqual(self.recorded_arguments(), [])
                self.assertNotIn(RUNTIME_KEY.lower(), self.machine_keys())
                self.assertNothingInstalled()

    def test_04_failed_bootstrapper_installs_nothing(self):
        status, stderr, requests = self.run_setup(env={"QUILLORA_STANDIN_EXIT": "7"})
        self.assertEqual(requests, [BOOTSTRAPPER_PATH])
        self.assertStoppedBefore(status, stderr, NOT_INSTALLED + "The Microsoft Edge WebView2 "
                                 "Runtime setup ended with error code 7.")
        self.assertEqual(self.recorded_arguments(), ["/silent /install"])
        self.assertNothingInstalled()

    def test_05_without_runtime_downloads_it_and_installs_per_user(self):
        status, stderr, requests = self.run_setup()
        self.assertEqual(status, 0, stderr)
        self.assertEqual(stderr, "")
        self.assertEqual(requests, [BOOTSTRAPPER_PATH])
        self.assertEqual(self.recorded_arguments(), ["/silent /install"] * 2)
        self.assertIn(RUNTIME_KEY.lower(), self.machine_keys())

        with open(PROGRAM, "rb") as built, open(
                os.path.join(self.per_user_folder, "Quillora.exe"), "rb") as installed:
            self.assertEqual(built.read(), installed.read())
        self.assertEqual(sorted(os.listdir(self.per_user_folder)), ["Quillora.exe", "uninstall.exe"])
        self.assertTrue(os.path.exists(self.start_menu()))
        self.assertTrue(os.path.exists(self.desktop_shortcut()))
        self.assertTrue(self.signing.verify(
            os.path.join(self.per_user_folder, "uninstall.exe")).rstrip().endswith("Succeeded"))

        folder = "C:\\users\\%s\\AppData\\Local\\Programs\\Quillora" % os.path.basename(self.user)
        entry = self.user_keys()[UNINSTALL_KEY.lower()]
        self.assertEqual(entry["displayname"], "Quillora")
        self.assertEqual(entry["displayversion"], VERSION)
        self.assertEqual(entry["publisher"], "The Quillora developers")
        self.assertEqual(entry["urlinfoabout"], "https://quillora.app/")
        self.assertEqual(entry["helplink"], "https://quillora.app/help")
        self.assertEqual(entry["installdate"], time.strftime("%Y%m%d"))
        self.assertEqual(entry["displayicon"], folder + "\\Quillora.exe,0")
        self.assertEqual(entry["installlocation"], folder)
        self.assertEqual(entry["uninstallstring"], '"%s\\uninstall.exe"' % folder)
        self.assertEqual(entry["quietuninstallstring"],
                         '"%s\\uninstall.exe" /S _?=%s' % (folder, folder))
        self.assertGreater(entry["estimatedsize"], os.path.getsize(PROGRAM) // 1024)
        self.assertNotIn(UNINSTALL_KEY.lower(), self.machine_keys())

    def test_05b_start_up_failure_shows_a_message_box_without_console(self):
        # The installed Quillora.exe has no icu.dll beside it, and Wine has none: it fails at
        # start-up with its report and status 101. Started as the Start menu starts it, with
        # no standard handles, it shows the report in a message box too.
        program = os.path.join(self.per_user_folder, "Quillora.exe")
        with VirtualDisplay() as display:
            self.wine_run([MESSAGE_BOX_READER, windows_path(program)], {"DISPLAY": display.name})
            shown = self.last_output.replace("\r\n", "\n")
            # Started with standard handles, as from a console, it writes the same report to
            # standard error and shows no box.
            _, stderr = self.wine_run([MESSAGE_BOX_READER, "--with-standard-handles",
                                       windows_path(program)], {"DISPLAY": display.name})
            console_run = self.last_output.replace("\r\n", "\n")
        box = re.match(r"^title: (.*)\ntext: (.*)\nstatus: (\d+)\n$", shown, re.S)
        self.assertIsNotNone(box, shown)
        title, text, status = box.groups()
        self.assertEqual(title, "Quillora")
        self.assertRegex(text, r"^fatal error in thread '[^']+' at src/platform/"
                         r"icu_missing_win\.cpp:\d+: cannot load icu\.dll ")
        self.assertEqual(status, "101")
        self.assertEqual(console_run, "status: 101\n")
        self.assertEqual(stderr.replace("\r\n", "\n").rstrip("\n"), text)

    def test_05c_program_takes_the_shortcuts_app_user_model_id(self):
        # Wine keeps no AppUserModelID anywhere that can be read back; its call trace shows
        # the id Quillora.exe gives itself, first thing, before it looks for icu.dll.
        program = os.path.join(self.per_user_folder, "Quillora.exe")
        status, trace = self.wine_run([program], {"WINEDEBUG": "-all,+relay"})
        self.assertEqual(status, 101)
        call = re.search(r'(shell32|shcore)\.SetCurrentProcessExplicitAppUserModelID\([0-9a-f]+ '
                         r'L"([^"]*)"\)', trace)
        self.assertIsNotNone(call, "Quillora.exe set no AppUserModelID")
        self.assertEqual(call.group(2), IDENTIFIER)
        self.assertLess(call.start(), trace.index('L"icu.dll"'))

    def test_06_with_runtime_upgrades_in_place_without_the_removed_shortcuts(self):
        os.remove(self.start_menu())
        os.remove(self.desktop_shortcut())
        status, stderr, requests = self.run_setup()
        self.assertEqual(status, 0, stderr)
        self.assertEqual(requests, [])
        self.assertEqual(self.recorded_arguments(), ["/silent /install"] * 2)
        self.assertEqual(sorted(os.listdir(self.per_user_folder)), ["Quillora.exe", "uninstall.exe"])
        self.assertIn(UNINSTALL_KEY.lower(), self.user_keys())
        self.assertFalse(os.path.exists(self.start_menu()))
        self.assertFalse(os.path.exists(self.desktop_shortcut()))

    def test_07_running_program_stops_setup(self):
        program = os.path.join(self.per_user_folder, "Quillora.exe")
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
        self.assertStoppedBefore(status, stderr, "Quillora is running. Close it and run setup again.")
        self.assertEqual(requests, [])
        self.assertEqual(sorted(os.listdir(self.per_user_folder)), ["Quillora.exe", "uninstall.exe"])

    def test_08_newer_version_is_kept_unless_forced(self):
        self.import_registry({"HKEY_CURRENT_USER\\" + UNINSTALL_KEY: {"DisplayVersion": "10.0.0"}})
        status, stderr, _ = self.run_setup()
        self.assertStoppedBefore(status, stderr, "Quillora 10.0.0 is installed, which is newer "
                                 "than %s. Setup did not replace it; run setup with /FORCE to "
                                 "install %s over it." % (VERSION, VERSION))
        self.assertEqual(self.user_keys()[UNINSTALL_KEY.lower()]["displayversion"], "10.0.0")

        status, stderr, _ = self.run_setup("/FORCE")
        self.assertEqual(status, 0, stderr)
        self.assertEqual(self.user_keys()[UNINSTALL_KEY.lower()]["displayversion"], VERSION)

    def test_08b_copy_in_another_folder_is_replaced(self):
        status, stderr, _ = self.run_setup("/D=C:\\Apps\\Quillora")
        self.assertEqual(status, 0, stderr)
        self.assertFalse(os.path.exists(self.per_user_folder))
        self.assertEqual(sorted(os.listdir(self.other_folder)), ["Quillora.exe", "uninstall.exe"])
        entry = self.user_keys()[UNINSTALL_KEY.lower()]
        self.assertEqual(entry["installlocation"], "C:\\Apps\\Quillora")

    def test_09_quiet_uninstall_is_done_when_it_returns(self):
        profile = os.path.join(self.local, IDENTIFIER)
        os.makedirs(profile)
        with open(os.path.join(profile, "cookies.sqlite"), "wb") as f:
            f.write(b"signed in")
        command = self.user_keys()[UNINSTALL_KEY.lower()]["quietuninstallstring"]
        program, arguments = re.match(r'^"([^"]+)" (.*)$', command).groups()
        # What a deployment tool sees: the command's status, and the program gone, as soon as
        # it returns; only the uninstaller's own file may wait for it to end.
        status, stderr = self.wine_run([program, *arguments.split(" ", 1)], wait=False)
        self.assertEqual(status, 0, stderr)
        self.assertFalse(os.path.exists(os.path.join(self.other_folder, "Quillora.exe")))
        self.wait_for_wine()
        self.assertFalse(os.path.exists(self.other_folder))
        self.assertNothingInstalled()
        with open(os.path.join(profile, "cookies.sqlite"), "rb") as f:
            self.assertEqual(f.read(), b"signed in")

    def test_10_all_users_install_upgrade_and_uninstall(self):
        # A runtime installed for the current user only does not serve all users.
        self.import_registry({
            "HKEY_LOCAL_MACHINE\\" + RUNTIME_KEY: {"pv": None},
            "HKEY_CURRENT_USER\\Software\\" + CLIENT_KEY: {"pv": "144.0.3719.77"}})
        self.assertNotIn("pv", self.machine_keys().get(RUNTIME_KEY.lower(), {}))
        status, stderr, requests = self.run_setup("/ALLUSERS")
        self.assertEqual(status, 0, stderr)
        self.assertEqual(requests, [BOOTSTRAPPER_PATH])
        self.assertEqual(self.recorded_arguments(), ["/silent /install"] * 3)
        self.assertEqual(sorted(os.listdir(self.all_users_folder)), ["Quillora.exe", "uninstall.exe"])
        self.assertTrue(os.path.exists(self.start_menu(all_users=True)))
        entry = self.machine_keys()[UNINSTALL_KEY.lower()]
        self.assertEqual(entry["installlocation"], "C:\\Program Files\\Quillora")
        self.assertNotIn(UNINSTALL_KEY.lower(), self.user_keys())

        # Setup again, without /ALLUSERS: the installed mode is kept.
        status, stderr, requests = self.run_setup()
        self.assertEqual(status, 0, stderr)
        self.assertEqual(requests, [])
        self.assertFalse(os.path.exists(self.per_user_folder))
        self.assertNotIn(UNINSTALL_KEY.lower(), self.user_keys())
        self.assertIn(UNINSTALL_KEY.lower(), self.machine_keys())

        status, stderr = self.wine_run([os.path.join(self.all_users_folder, "uninstall.exe"), "/S"])
        self.assertEqual(status, 0, stderr)
        self.assertFalse(os.path.exists(self.all_users_folder))
        self.assertFalse(os.path.exists(self.start_menu(all_users=True)))
        self.assertNotIn(UNINSTALL_KEY.lower(), self.machine_keys())


if __name__ == "__main__":
    unittest.main()
