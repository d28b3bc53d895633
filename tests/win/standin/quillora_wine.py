#!/usr/bin/python3
"""Quillora.exe under Wine on a virtual X display, with the stand-in WebView2 runtime.

  quillora_wine.py run CASE --out DIR --exe Quillora.exe --runtime EmbeddedBrowserWebView.dll
                       [--dwmapi dwmapi.dll] --icu icu.dll --prefix WINEPREFIX [--wine WINE]
                       [--drag-source quillora_drag_source.exe]
      Runs the program once for CASE (see CASES) and leaves in DIR: result.json (exit status,
      standard error, the window as X saw it, and under "dwm" the stand-in dwmapi.dll's record
      of the frame's attributes and messages) and runtime/calls.jsonl (the stand-in's record).
      A run whose Wine session had no desktop window is played again, up to three runs in all;
      result.json keeps the standard error of those runs.
  quillora_wine.py check ROW --results DIR --start-url URL
      Checks one row (see ROWS in wine_checks.py) against the results of its case's run (DIR/CASE).
  quillora_wine.py rows
      Lists "ROW=CASE" pairs, one a line, for the build to register the checks.

Both exit 77 (CTest's skip code) with the reason when something the run needs is missing:
Wine, Xvfb, the Windows build or the test icu.dll. Run with Debian's /usr/bin/python3
(python3-xlib).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "win"))
import harness  # noqa: E402  (Display, X, wait_for)
import run_wine  # noqa: E402  (the Wine prefix)
import drag_run  # noqa: E402  (a drag onto the window)
from wine_checks import LOCAL_APP_DATA, ROWS, Failed  # noqa: E402

SKIP = 77
# Generous: they only turn a hung run into a failure.
WINDOW_TIMEOUT = 90
SCENARIO_TIMEOUT = 60
EXIT_TIMEOUT = 60
SESSION_TIMEOUT = 120
# The program's report when Wine's session has no desktop window (ERROR_INVALID_WINDOW_HANDLE
# for a top-level window), and how many runs that may take before the run counts as it ended.
NO_DESKTOP = "cannot create the window: Invalid window handle."
RUNS_WITHOUT_DESKTOP = 3

# The Windows version Wine reports to the program (its name for Windows 10, build 19043).
WINDOWS_VERSION = "win10"

# Each case is one run of the program: the scenario the stand-in plays (None: the empty page),
# the display's DPI, whether a runtime is there at all, and whether the run closes the window.
CASES = {
    "bridge": {"scenario": "bridge.json", "dpi": 96},
    "dpi144": {"scenario": None, "dpi": 144},
    "no_runtime": {"scenario": None, "dpi": 96, "runtime": False},
    "fail_environment": {"scenario": "fail_environment.json", "dpi": 96},
    "fail_controller": {"scenario": "fail_controller.json", "dpi": 96},
    "fail_document_script": {"scenario": "fail_document_script.json", "dpi": 96},
    "many_requests": {"scenario": "many_requests.json", "dpi": 96},
    "evict": {"scenario": "evict.json", "dpi": 96},
    "renderer_failed": {"scenario": "renderer_failed.json", "dpi": 96},
    "browser_failed": {"scenario": "browser_failed.json", "dpi": 96},
    "browser_failed_again": {"scenario": "browser_failed_again.json", "dpi": 96},
    "worker_replies": {"scenario": "worker_replies.json", "dpi": 96},
    "window_state": {"scenario": "window_state.json", "dpi": 96},
    # The page opens a context menu; once it is answered, the keyboard picks the second item.
    "context_menu": {"scenario": "context_menu.json", "dpi": 96,
                     "keys_after": ("popup", ["Down", "Down", "Return"])},
    # The page sets a menu bar; the keyboard opens its menu and picks the item.
    "menu_bar": {"scenario": "menu_bar.json", "dpi": 96,
                 "keys_after": ("size-with-bar", ["F10", "Down", "Return"])},
    # The page opens a context menu and sends requests while it is shown; once the last of
    # them is answered, Escape dismisses the menu with no item chosen.
    "context_menu_escape": {"scenario": "context_menu_escape.json", "dpi": 96,
                            "keys_after": ("during-open", ["Escape"])},
    # The page sets a menu bar of predefined items; the keyboard picks Select All, then, once
    # the page was told to select all, Toggle Full Screen, then Close Window. A batch of "keys"
    # waits for an answer, a seen script or a shown window of that step's name, None for
    # nothing but the last batch.
    "menu_predefined": {"scenario": "menu_predefined.json", "dpi": 96,
                        "keys_after": ("set-bar", ["F10", "Down", "Return"]),
                        "keys": [("select-all", ["F10", "Down", "Down", "Return"]),
                                 (None, ["F10", "Down", "Down", "Down", "Return"])]},
    # The page sets a menu bar with the About item; the keyboard picks it, and once the
    # requests made while the box is shown are answered, Return dismisses the box.
    "about_box": {"scenario": "about_box.json", "dpi": 96,
                  "keys_after": ("set-bar", ["F10", "Down", "Return"]),
                  "keys": [("during-3", ["Return"])]},
    # The window is told its monitor's scale changed to 144 DPI, with a suggested frame.
    "dpi_changed": {"scenario": "dpi_changed.json", "dpi": 96},
    # Started with dark applications chosen; the user switches to light, then back to dark,
    # while the window is open.
    "theme": {"scenario": "theme.json", "dpi": 96, "apps_theme": "dark", "changes_theme": True},
    # Closed as soon as the window is there, while the runtime still creates the controller.
    "close_during_creation": {"scenario": "slow_controller.json", "dpi": 96,
                              "close_when_shown": True},
    # The page listens to the drag events; then three drags from a source program onto the
    # window, each released at a point of its client area: files offering copy, move and link;
    # files offering link only; text. "drags" waits like "keys"; the run ends after the last.
    "drop": {"scenario": "drop.json", "dpi": 96,
             "drags": [("listen-drag-leave", 7, "files", (200, 150)),
                       (None, 4, "files", (300, 250)),
                       (None, 1, "text", (400, 350))]},
    # The page sets a menu bar with Minimize and Quit; the keyboard picks Minimize, the page
    # reads the state and brings the window back, then the keyboard picks Quit.
    "minimize_quit": {"scenario": "minimize_quit.json", "dpi": 96,
                      "keys_after": ("minimized-before", ["F10", "Down", "Return"]),
                      "keys": [("restored-size", ["F10", "Down", "Down", "Return"])]},
    # The runtime reports failures of every other kind of process, and one beyond its list.
    "other_process_failed": {"scenario": "other_process_failed.json", "dpi": 96},
}


class Skip(Exception):
    pass


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_env(prefix, display=None, dwm_record=None):
    env = run_wine.wine_environment(prefix)
    env["LANG"] = env["LC_ALL"] = "C.UTF-8"
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"
    env.pop("STANDIN_DWM_RECORD", None)
    if dwm_record is not None:
        # The stand-in dwmapi.dll in the prefix's system folder, not Wine's built-in one.
        env["WINEDLLOVERRIDES"] += ";dwmapi=n,b"
        env["STANDIN_DWM_RECORD"] = windows_path(dwm_record)
    env.pop("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", None)
    # Wine's own errors stay in standard error: when Wine fails, the run says why.
    env["WINEDEBUG"] = "-all,err+all"
    if display is not None:
        env["DISPLAY"] = display.name
    return env


def wine_reg(wine, prefix, *args):
    subprocess.run([wine, "reg", "add", *args, "/f"], env=wine_env(prefix), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def unix_path_in_prefix(prefix, windows):
    assert windows[:3].upper() == "C:\\"
    return os.path.join(prefix, "drive_c", *windows[3:].split("\\"))


def prefix_state_file(prefix):
    return os.path.join(prefix, "quillora-standin-state.json")


def read_prefix_state(prefix):
    if not os.path.exists(prefix_state_file(prefix)):
        return {}
    with open(prefix_state_file(prefix), encoding="utf-8") as f:
        return json.load(f)


def prepare_prefix(wine, prefix, icu, dpi, dwmapi=None, apps_theme="light"):
    """The prefix with the test ICU (and the stand-in dwmapi.dll) in the system folder, the
    user's non-ASCII local application data folder, the display's DPI (Wine's LogPixels) and
    the user's light or dark setting for applications."""
    if not run_wine.prefix_ready(prefix):
        if run_wine.init_prefix(wine, prefix) != 0:
            raise Skip("Wine cannot start on this machine")
    system32 = os.path.join(prefix, "drive_c", "windows", "system32")
    shutil.copyfile(icu, os.path.join(system32, "icu.dll"))
    if dwmapi:
        # Loaded instead of Wine's only where a run's DLL override says so.
        shutil.copyfile(dwmapi, os.path.join(system32, "dwmapi.dll"))
    state_file = prefix_state_file(prefix)
    state = read_prefix_state(prefix)
    if state.get("local_app_data") != LOCAL_APP_DATA:
        os.makedirs(unix_path_in_prefix(prefix, LOCAL_APP_DATA), exist_ok=True)
        for key in ("User Shell Folders", "Shell Folders"):
            wine_reg(wine, prefix,
                     "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\" + key,
                     "/v", "Local AppData", "/t", "REG_SZ", "/d", LOCAL_APP_DATA)
        state["local_app_data"] = LOCAL_APP_DATA
    if state.get("dpi") != dpi:
        wine_reg(wine, prefix, "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                 "/t", "REG_DWORD", "/d", str(dpi))
        state["dpi"] = dpi
    if state.get("windows_version") != WINDOWS_VERSION:
        # Wine reports Windows 7 unless told otherwise; the program needs Windows 10 (1903) and
        # uses what it offers, such as the dark frame, only where the build number has it.
        wine_reg(wine, prefix, "HKCU\\Software\\Wine\\AppDefaults\\Quillora.exe",
                 "/v", "Version", "/t", "REG_SZ", "/d", WINDOWS_VERSION)
        state["windows_version"] = WINDOWS_VERSION
    if state.get("apps_theme") != apps_theme:
        wine_reg(wine, prefix,
                 "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                 "/v", "AppsUseLightTheme", "/t", "REG_DWORD",
                 "/d", "1" if apps_theme == "light" else "0")
        state["apps_theme"] = apps_theme
    # Settings are read when Wine's processes start: let the running ones end first.
    subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-k"],
                   env=wine_env(prefix), check=False)
    subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-w"],
                   env=wine_env(prefix), check=False)
    with open(state_file, "w", encoding="utf-8") as f:
        json.dump(state, f)


def read_record(results):
    path = os.path.join(results, "runtime", "calls.jsonl")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        return [json.loads(line) for line in f if line.strip()]


def describe_window(x, window):
    geometry = x.geometry(window)
    net_name = window.get_full_property(x.d.intern_atom("_NET_WM_NAME"), 0)
    icon = window.get_full_property(x.d.intern_atom("_NET_WM_ICON"), 0)
    icons = []
    values = list(icon.value) if icon else []
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons.append({"width": width, "height": height,
                      "argb": values[2:2 + width * height]})
        values = values[2 + width * height:]
    return {
        "wm_name": window.get_wm_name(),
        "net_wm_name": net_name.value.decode("utf-8") if net_name else None,
        "width": geometry["width"],
        "height": geometry["height"],
        "icons": icons,
    }


def run_case(args):
    case = CASES[args.case]
    needs = [(args.exe, "Quillora.exe"), (args.runtime, "the stand-in runtime")]
    if "drags" in case:
        needs.append((args.drag_source or "", "the drag source"))
    for needed, what in needs:
        if not os.path.exists(needed):
            raise Skip(f"{what} is not built ({needed}); run scripts/test-windows first")
    if not args.icu or not os.path.exists(args.icu):
        raise Skip(f"no test icu.dll for Wine at {args.icu}: scripts/test-windows puts the one "
                   "scripts/build-windows-icu builds there")
    if shutil.which("Xvfb") is None:
        raise Skip("Xvfb is not installed")
    wine = run_wine.find_wine(args.wine)
    if wine is None:
        raise Skip("Wine is not installed (wine64); run scripts/setup")
    if args.dwmapi and not os.path.exists(args.dwmapi):
        raise Skip(f"the stand-in dwmapi.dll is not built ({args.dwmapi}); run "
                   "scripts/test-windows first")
    prepare_prefix(wine, args.prefix, args.icu, case["dpi"], args.dwmapi,
                   case.get("apps_theme", "light"))

    shutil.rmtree(args.out, ignore_errors=True)
    runtime = os.path.join(args.out, "runtime")
    os.makedirs(os.path.join(runtime, "EBWebView", "x64"))
    shutil.copyfile(args.runtime,
                    os.path.join(runtime, "EBWebView", "x64", "EmbeddedBrowserWebView.dll"))
    if case["scenario"]:
        shutil.copyfile(os.path.join(HERE, "scenarios", case["scenario"]),
                        os.path.join(runtime, "scenario.json"))

    attempts = []
    while True:
        result = run_program(args, case, wine, runtime)
        if NO_DESKTOP not in result["stderr"] or len(attempts) == RUNS_WITHOUT_DESKTOP - 1:
            break
        # Wine gave the program no desktop window to create its own under: Wine's start,
        # not the program, failed. The run is played again in a new session.
        attempts.append(result["stderr"])
    result["runs_without_desktop"] = attempts
    if case.get("changes_theme"):
        # The run changed the user's setting: the next run sets it again.
        state = read_prefix_state(args.prefix)
        state.pop("apps_theme", None)
        with open(prefix_state_file(args.prefix), "w", encoding="utf-8") as f:
            json.dump(state, f)
    with open(os.path.join(args.out, "result.json"), "w", encoding="utf-8") as f:
        json.dump(result, f, indent=1, ensure_ascii=False)
    print(json.dumps({k: v for k, v in result.items() if k not in ("window", "dwm")}, indent=1,
                     ensure_ascii=False))
    return 0


def start_session(wine, env, log):
    """A Wine session that lasts until the run ends, with its desktop up before the program
    starts: a program's first window otherwise races Wine's own start (wineboot and the
    desktop process), and without a desktop window the program's window cannot be created.
    rundll32 creates a window before it calls anything, which brings the desktop up."""
    subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-p"], env=env,
                   check=False)
    # Wine's processes inherit the standard streams and outlive this one: a file, not a pipe.
    with open(log, "ab") as out:
        subprocess.run([wine, "rundll32.exe", "user32.dll,GetDesktopWindow"], env=env,
                       stdout=out, stderr=out, timeout=SESSION_TIMEOUT, check=False)


def run_program(args, case, wine, runtime):
    """One run of the program on a display of its own, in a Wine session of its own."""
    display = harness.Display()
    result = {"case": args.case, "status": None, "window": None, "window_seen": False,
              "scenario_done": False, "closed_by_test": False}
    stderr_path = os.path.join(args.out, "stderr.txt")
    dwm_record = os.path.join(args.out, "dwm.jsonl") if args.dwmapi else None
    for stale in (stderr_path, os.path.join(runtime, "calls.jsonl"), dwm_record):
        if stale is None:
            continue
        if os.path.exists(stale):
            os.remove(stale)
    try:
        x = harness.X(display)
        env = wine_env(args.prefix, display, dwm_record)
        start_session(wine, env, os.path.join(args.out, "session.txt"))
        if case.get("runtime", True):
            env["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = windows_path(runtime)
        with open(stderr_path, "wb") as stderr:
            program = subprocess.Popen([wine, args.exe], env=env, stdout=subprocess.DEVNULL,
                                       stderr=stderr, start_new_session=True)
        try:
            deadline = time.monotonic() + WINDOW_TIMEOUT
            window = None
            # The window, or the program's end (a start-up failure) if that comes first.
            while program.poll() is None and time.monotonic() < deadline:
                window = x.find_window("Quillora")
                if window is not None:
                    result["window_seen"] = True
                    break
                time.sleep(0.1)
            if window is not None and case.get("close_when_shown"):
                x.close_window(window)
                result["closed_by_test"] = True
            elif window is not None:
                # The page plays; the window is read once the stand-in says it is done.
                deadline = time.monotonic() + SCENARIO_TIMEOUT
                batches = list(case.get("keys", []))
                if "keys_after" in case:
                    batches.insert(0, case["keys_after"])
                result["keys_sent"] = []
                drags = list(case.get("drags", []))
                while program.poll() is None and time.monotonic() < deadline:
                    record = read_record(args.out)
                    if any(r.get("event") == "scenario_done" for r in record):
                        result["scenario_done"] = True
                        break
                    if drags and (drags[0][0] is None or any(
                            r.get("event") == "answer" and r.get("request") == drags[0][0]
                            for r in record)):
                        _, allowed, data, target = drags.pop(0)
                        result.setdefault("drags", []).append(drag_run.drag(
                            display, x, window, wine, env, args.drag_source, allowed, data,
                            target, lambda: len(read_record(args.out))))
                        if not drags:
                            break
                        continue
                    if batches and (batches[0][0] is None or any(
                            r.get("event") in ("answer", "script_seen", "window_shown")
                            and batches[0][0] in (r.get("request"), r.get("step"))
                            for r in record)):
                        # What the keys go to (a menu shown from the loop after the answer,
                        # the window after the last batch) needs a moment to come up.
                        time.sleep(1.5)
                        # Keys go to the X focus; Wine hands them to the menu's loop.
                        harness.xdotool(display, "windowfocus", str(window.id))
                        for key in batches[0][1]:
                            harness.xdotool(display, "key", key)
                            time.sleep(0.2)
                        result["keys_sent"] += batches.pop(0)[1]
                    time.sleep(0.1)
                if program.poll() is None:
                    try:
                        result["window"] = describe_window(x, window)
                        x.close_window(window)
                        result["closed_by_test"] = True
                    except Exception as error:  # the window went away meanwhile
                        result["window_error"] = str(error)
            try:
                result["status"] = program.wait(timeout=EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                result["status"] = "did not end"
            result["window_left"] = x.find_window("Quillora") is not None
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            x.close()
    finally:
        display.close()
        subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-k"],
                       env=wine_env(args.prefix), check=False)
    with open(stderr_path, "rb") as f:
        result["stderr"] = f.read().decode("utf-8", "replace")
    result["dwm"] = None
    if dwm_record is not None:
        result["dwm"] = []
        if os.path.exists(dwm_record):
            with open(dwm_record, encoding="utf-8", errors="replace") as f:
                result["dwm"] = [json.loads(line) for line in f if line.strip()]
    return result


def check_row(args):
    case, check = ROWS[args.row]
    results = os.path.join(args.results, case)
    path = os.path.join(results, "result.json")
    if not os.path.exists(path):
        raise Skip(f"the run {case!r} left no results (it was skipped or failed to start)")
    with open(path, encoding="utf-8") as f:
        result = json.load(f)
    record = read_record(results)
    try:
        # What the stand-in recorded as a fault (a call a real runtime would refuse or that
        # breaks its rules) fails every row of the run.
        faults = [r for r in record if r.get("event") == "fault"]
        if faults:
            raise Failed(f"the runtime recorded {len(faults)} faults, the first: {faults[:3]}")
        check(result, record, args.start_url)
    except Failed as failure:
        print(f"FAIL {args.row}: {failure}")
        return 1
    print(f"ok {args.row}")
    return 0


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("run")
    run.add_argument("case", choices=sorted(CASES))
    run.add_argument("--out", required=True)
    run.add_argument("--exe", required=True)
    run.add_argument("--runtime", required=True)
    run.add_argument("--dwmapi")
    run.add_argument("--icu")
    run.add_argument("--prefix", required=True)
    run.add_argument("--wine")
    run.add_argument("--drag-source")
    check = commands.add_parser("check")
    check.add_argument("row", choices=sorted(ROWS))
    check.add_argument("--results", required=True)
    check.add_argument("--start-url", required=True)
    commands.add_parser("rows")
    args = parser.parse_args()
    if args.command == "rows":
        for row, (case, _) in ROWS.items():
            print(f"{row}={case}")
        return 0
    try:
        return run_case(args) if args.command == "run" else check_row(args)
    except Skip as reason:
        print(f"SKIP: {reason}")
        return SKIP


if __name__ == "__main__":
    sys.exit(main())
