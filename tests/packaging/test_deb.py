"""The Debian package quillora_<version>_amd64.deb, built with CPack from the build tree.

Checks what a Debian user gets: a package lintian accepts, a desktop entry and AppStream
metainfo that their validators accept and that agree with each other and with the window's
class, dependencies computed from the binary, the exact file list, the same layout from
`cmake --install`, and the unpacked program opening its window under Xvfb.

Run with Debian's /usr/bin/python3 (python3-xlib); CTest passes the folders in the
environment (tests/packaging/CMakeLists.txt).
"""

import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

BUILD_DIR = os.environ.get("QUILLORA_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("QUILLORA_SOURCE_DIR", "")
IDENTIFIER = os.environ.get("QUILLORA_IDENTIFIER", "")
VERSION = os.environ.get("QUILLORA_VERSION", "")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

# Every file of the package, below /usr.
EXPECTED_FILES = sorted([
    "bin/quillora",
    "share/applications/%s.desktop" % IDENTIFIER,
    "share/doc/quillora/changelog.gz",
    "share/doc/quillora/copyright",
    "share/icons/hicolor/32x32/apps/%s.png" % IDENTIFIER,
    "share/icons/hicolor/128x128/apps/%s.png" % IDENTIFIER,
    "share/icons/hicolor/256x256/apps/%s.png" % IDENTIFIER,
    "share/man/man1/quillora.1.gz",
    "share/metainfo/%s.metainfo.xml" % IDENTIFIER,
])


def run(*command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, **kwargs)


def files_below(root):
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(os.path.join(BUILD_DIR, "CPackConfig.cmake")):
            raise unittest.SkipTest("no CPack configuration in " + BUILD_DIR)
        cls.work = tempfile.mkdtemp(prefix="quillora-deb-")
        made = run("cpack", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                   "-B", cls.work, cwd=BUILD_DIR)
        cls.deb = os.path.join(cls.work, "quillora_%s_amd64.deb" % VERSION)
        if made.returncode != 0 or not os.path.exists(cls.deb):
            shutil.rmtree(cls.work, True)
            raise AssertionError("cpack did not make %s:\n%s" % (cls.deb, made.stdout))
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, True)

    def test_lintian_reports_no_error_or_warning(self):
        done = run("lintian", "--fail-on", "error,warning", self.deb)
        self.assertEqual(done.returncode, 0, done.stdout)

    def test_file_list(self):
        self.assertEqual(files_below(os.path.join(self.root, "usr")), EXPECTED_FILES)
        self.assertEqual(os.listdir(self.root), ["usr"])

    def test_dependencies_come_from_the_binary(self):
        depends = run("dpkg-deb", "-f", self.deb, "Depends").stdout
        # dpkg-shlibdeps names the libraries the program links, with the versions their
        # symbols need; nothing in the build lists them by hand.
        for library in ("libc6 (>= ", "libgtk-3-0 (>= ", "libwebkit2gtk-4.1-0 (>= ",
                        "libjavascriptcoregtk-4.1-0", "libicu72 (>= "):
            self.assertIn(library, depends)
        needed = run("objdump", "-p", os.path.join(self.root, "usr/bin/quillora")).stdout
        self.assertIn("NEEDED               libwebkit2gtk-4.1.so.0", needed)

    def test_desktop_entry_and_metainfo_are_valid_and_agree(self):
        desktop = os.path.join(self.root, "usr/share/applications/%s.desktop" % IDENTIFIER)
        metainfo = os.path.join(self.root, "usr/share/metainfo/%s.metainfo.xml" % IDENTIFIER)
        done = run("desktop-file-validate", desktop)
        self.assertEqual((done.returncode, done.stdout), (0, ""))
        done = run("appstreamcli", "validate", "--no-net", "--explain", metainfo)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertNotRegex(done.stdout, r"(?m)^[EW]: ")

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(desktop)
        section = entry["Desktop Entry"]
        self.assertEqual(section["Exec"], "quillora")
        self.assertEqual(section["Name"], "Quillora")
        # The dock matches the window to this entry by its class, and shows this icon.
        self.assertEqual(section["StartupWMClass"], IDENTIFIER)
        self.assertEqual(section["Icon"], IDENTIFIER)

        component = ET.parse(metainfo).getroot()
        self.assertEqual(component.findtext("id"), IDENTIFIER)
        self.assertEqual(component.findtext("launchable"), IDENTIFIER + ".desktop")
        self.assertEqual(component.find("releases/release").get("version"), VERSION)

    def test_manual_page_renders(self):
        page = os.path.join(self.root, "usr/share/man/man1/quillora.1.gz")
        done = run("man", "--warnings", "-E", "UTF-8", "-l", page,
                   env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertIn("quillora - desktop client for the Quillora service", done.stdout)
        self.assertNotIn("warning", done.stdout)

    def test_cmake_install_lays_out_the_same_files(self):
        prefix = os.path.join(self.work, "prefix")
        done = run("cmake", "--install", BUILD_DIR, "--prefix", prefix, "--strip")
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(files_below(prefix), EXPECTED_FILES)

    def test_unpacked_program_opens_its_window_with_the_entry_class(self):
        if shutil.which("Xvfb") is None:
            self.skipTest("Xvfb is not installed")
        from harness import Display, Program, X, wait_for

        home = tempfile.mkdtemp(prefix="home-", dir=self.work)
        display = Display()
        self.addCleanup(display.close)
        program = Program(display, home, os.path.join(self.root, "usr/bin/quillora"))
        self.addCleanup(program.kill)
        x = X(display)
        self.addCleanup(x.close)
        window = x.wait_window("Quillora", pid=program.proc.pid)
        self.assertEqual(window.get_wm_class(), (IDENTIFIER, IDENTIFIER))
        # The profile folder is named after the same identifier.
        wait_for(lambda: os.path.isdir(os.path.join(home, ".local/share", IDENTIFIER)),
                 what="the profile folder")
        x.close_window(window)
        self.assertEqual(program.wait(30), 0, program.stderr())


if __name__ == "__main__":
    unittest.main()
