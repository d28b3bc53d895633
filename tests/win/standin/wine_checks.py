"""The rows checked after the Wine runs of Quillora.exe with the stand-in runtime.

Each row is a function of one run's results: result.json (exit status, standard error, the
window as X saw it) and the stand-in's record (runtime/calls.jsonl, one JSON object a line).
It raises Failed with what differs from the program's correct behaviour. ROWS names each
row's run (a case of quillora_wine.py).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
# The icon tools' PNG reader, for comparing the window's icon with icons/.
sys.path.insert(0, os.path.join(SOURCE, "tools", "icons"))
from ico_to_rgba import decode_png  # noqa: E402
# A user whose local application data folder has non-ASCII letters (the runs' Wine prefix).
LOCAL_APP_DATA = "C:\\users\\Zoë Ångström\\AppData\\Local"
IDENTIFIER = "com.build-test-kelo.app"
BROWSER_ARGUMENTS = ("--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                     "--autoplay-policy=no-user-gesture-required")


class Failed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failed(message)


def calls(record, call=None, object_name=None):
    return [r for r in record if "call" in r and (call is None or r["call"].endswith(call))
            and (object_name is None or r.get("object") == object_name)]


def events(record, name):
    return [r for r in record if r.get("event") == name]


def answer(record, request):
    got = [r for r in record if r.get("event") in ("answer", "network")
           and r.get("request") == request]
    expect(got, f"the request {request!r} was never answered (record: {events(record, 'closed')})")
    expect(len(got) == 1, f"the request {request!r} was answered {len(got)} times: {got}")
    expect(got[0]["event"] == "answer",
           f"the request {request!r} went on to the network instead of being answered")
    return got[0]


CORS = [["Access-Control-Allow-Origin", "*"], ["Access-Control-Expose-Headers", "Quillora-Reply"]]


def expect_reply(record, request, body, reply_kind="ok", status=200):
    got = answer(record, request)
    expected = {"status": status, "reason": "OK",
                "headers": CORS + [["Content-Type", "application/json"],
                                   ["Quillora-Reply", reply_kind]],
                "body": body}
    actual = {key: got.get(key) for key in expected}
    expect(actual == expected, f"{request}: got {actual}, expected {expected}")


def png_rgba(path):
    """The pixels of a non-interlaced 8-bit RGBA PNG, as (width, height, bytes)."""
    with open(path, "rb") as f:
        return decode_png(f.read())


def check_window_title(result, record, _):
    window = result["window"]
    expect(window is not None, "no window was shown")
    expect((window["wm_name"], window["net_wm_name"]) == ("Quillora", "Quillora"),
           f"the window's title is {window['wm_name']!r} / {window['net_wm_name']!r}")


def client_size(width, height):
    def check(result, record, _):
        window = result["window"]
        expect(window is not None, "no window was shown")
        size = (window["width"], window["height"])
        expect(size == (width, height), f"the client area is {size}, expected {(width, height)}")
        bounds = calls(record, "ICoreWebView2Controller.put_Bounds")
        expect(bounds, "the web view never got its bounds")
        expect(bounds[-1]["args"]["bounds"] == [0, 0, width, height],
               f"the web view's last bounds are {bounds[-1]['args']['bounds']}")
    return check


def check_icon(result, record, _):
    window = result["window"]
    expect(window is not None, "no window was shown")
    width, height, rgba = png_rgba(os.path.join(SOURCE, "icons", "32x32.png"))
    wanted = [(rgba[i + 3] << 24) | (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]
              for i in range(0, len(rgba), 4)]
    sizes = [(icon["width"], icon["height"]) for icon in window["icons"]]
    expect((width, height) in sizes, f"the window's icons are {sizes}; none is {width}x{height}")
    icon = next(i for i in window["icons"] if (i["width"], i["height"]) == (width, height))
    differing = sum(1 for a, b in zip(icon["argb"], wanted) if a != b)
    expect(differing == 0, f"{differing} of the icon's {width * height} pixels differ from "
                           "icons/32x32.png")


def check_closed_with_zero(result, record, _):
    expect(result["closed_by_test"], "the window could not be closed")
    expect(result["status"] == 0, f"closing the window ended the program with {result['status']}"
                                  f"; standard error:\n{result['stderr']}")
    closes = calls(record, "ICoreWebView2Controller.Close")
    expect(len(closes) == 1, f"the controller was closed {len(closes)} times")


def check_profile_folder(result, record, _):
    entry = calls(record, "CreateWebViewEnvironmentWithOptionsInternal")
    expect(len(entry) == 1, f"the runtime's entry point was called {len(entry)} times")
    args = entry[0]["args"]
    expected = LOCAL_APP_DATA + "\\" + IDENTIFIER
    expect(args["userDataFolder"] == expected,
           f"profile folder {args['userDataFolder']!r}, expected {expected!r}")
    expect(args["runtimeType"] == 1, "a runtime named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER is "
                                     f"a fixed-version one (1), got {args['runtimeType']}")


def check_browser_arguments(result, record, _):
    options = events(record, "options")
    expect(len(options) == 1, "the runtime did not read the environment options")
    got = options[0].get("AdditionalBrowserArguments")
    expect(got == BROWSER_ARGUMENTS and len(got) == 105,
           f"additional browser arguments {got!r}, expected {BROWSER_ARGUMENTS!r}")


# The SDK release of the interface table, whose options object the program's one stands for.
TARGET_BROWSER_VERSION = "144.0.3719.77"


def check_environment_options(result, record, _):
    """The options read as Microsoft's own object gives them: null for a text never set, and
    the SDK's target version as the version the application expects."""
    options = events(record, "options")
    expect(len(options) == 1, "the runtime did not read the environment options")
    got = {key: options[0].get(key) for key in ("Language", "TargetCompatibleBrowserVersion")}
    expected = {"Language": None, "TargetCompatibleBrowserVersion": TARGET_BROWSER_VERSION}
    expect(got == expected, f"the options gave {got}, expected {expected}")


SETTINGS = [
    ("ICoreWebView2Settings.put_IsStatusBarEnabled", 0),
    ("ICoreWebView2Settings.put_AreDefaultContextMenusEnabled", 1),
    ("ICoreWebView2Settings.put_IsZoomControlEnabled", 0),
    ("ICoreWebView2Settings.put_AreDevToolsEnabled", 0),
    ("ICoreWebView2Settings5.put_IsPinchZoomEnabled", 0),
    ("ICoreWebView2Settings6.put_IsSwipeNavigationEnabled", 0),
    ("ICoreWebView2Settings9.put_IsNonClientRegionSupportEnabled", 1),
]


def check_settings(result, record, _):
    made = [(r["call"], list(r["args"].values())[0])
            for r in calls(record, object_name="settings") if ".put_" in r["call"]]
    asked = [(r["args"]["iid"], r["args"]["answer"])
             for r in calls(record, "IUnknown.QueryInterface", "settings")]
    expect(made == SETTINGS, f"settings made: {made}\nexpected: {SETTINGS}\n"
                             f"interfaces asked for: {asked}")


def check_scripts_then_navigation(result, record, start_url):
    """Every document script is in place before the one navigation: the bridge's bootstrap
    first (before any other script can touch what it takes), the link script among them."""
    order = [r for r in calls(record, object_name="webview")
             if r["call"].endswith((".AddScriptToExecuteOnDocumentCreated", ".Navigate"))]
    names = [r["call"].split(".")[1] for r in order]
    expect(names.count("Navigate") == 1, f"the web view got {names.count('Navigate')} navigations")
    expect(names[-1] == "Navigate" and len(names) >= 3,
           f"the web view got {names}: document scripts, then the navigation")
    scripts = [r["args"]["javaScript"] for r in order[:-1]]
    expect("__QUILLORA_BRIDGE__" in scripts[0] and "chrome.webview" in scripts[0]
           and "postMessage" in scripts[0],
           "the first document script is not the bridge's bootstrap with its message channel")
    expect(any("plugin:shell|open" in script
               for script in scripts[1:]), "no document script is the link script")
    uri = order[-1]["args"]["uri"]
    expect(uri == start_url, f"the navigation went to {uri!r}, expected {start_url!r}")


def check_visible_and_focused(result, record, _):
    """The web view is shown and, once it navigates, takes the keyboard focus."""
    controller = [r["call"].split(".")[1] for r in calls(record, object_name="controller")]
    visible = [r["args"]["isVisible"] for r in calls(record, ".put_IsVisible", "controller")]
    expect(visible[-1:] == [1], f"the web view was made visible as {visible}")
    order = [r for r in record if r.get("call", "").endswith((".Navigate", ".MoveFocus"))]
    names = [r["call"].split(".")[1] for r in order]
    expect(names[:2] == ["Navigate", "MoveFocus"],
           f"the navigation and the focus came as {names} (controller calls: {controller})")
    expect(order[1]["args"]["reason"] == 0, "the focus was not moved programmatically")


def check_greet(result, record, _):
    expect_reply(record, "greet", "\"Hello, Ada! You've been greeted from C++!\"")


def check_refused(result, record, _):
    expect_reply(record, "refused", "\"Command plugin:window|set_title not allowed by ACL\"",
                 "error")


def check_tray(result, record, _):
    expect_reply(record, "tray", "\"plugin tray not found\"", "error")


def check_wrong_key(result, record, _):
    got = [r for r in record if r.get("event") in ("answer", "network")
           and r.get("request") == "wrong-key"]
    expect(not got, f"a request with a wrong key was answered or sent on: {got}")
    closed = events(record, "closed")
    expect(closed and "wrong-key" in closed[-1]["unanswered"],
           "the request with a wrong key was not still pending when the web view closed")
    expect(calls(record, "ICoreWebView2Deferral.Complete", "deferral:wrong-key") == [],
           "the wrong key's deferral was completed, which lets the request go on")
    line = ("page bridge: ignored a request over the scheme transport that carried a wrong "
            "invocation key (20 characters)")
    expect(line in result["stderr"], f"standard error lacks {line!r}")


def check_preflight(result, record, _):
    got = answer(record, "preflight")
    actual = {key: got.get(key) for key in ("status", "headers", "body")}
    expected = {"status": 200, "headers": CORS + [["Access-Control-Allow-Headers", "*"]],
                "body": ""}
    expect(actual == expected, f"preflight: got {actual}, expected {expected}")


def check_posted_message(result, record, _):
    delivered = [i for i, r in enumerate(record) if r.get("event") == "message"]
    expect(delivered, "the posted message was not delivered")
    scripts = [r["args"]["javaScript"] for r in record[delivered[0]:]
               if r.get("call", "").endswith(".ExecuteScript")]
    expect(scripts, "the posted message was never answered by a script")
    script = scripts[0]
    expect('window["_11"]' in script and "\"Hello, Bo! You've been greeted from C++!\"" in script,
           f"the reply script does not hand the greeting to callback 11: {script}")


def check_frames(result, record, _):
    expect_reply(record, "same-origin-frame", "\"Quillora\"")
    expect_reply(record, "cross-origin-frame",
                 "\"Command plugin:window|title not allowed by ACL\"", "error")


def startup_failure(report, window_expected, hresult=None):
    """The report's line starts with `report` and ends with the HRESULT in parentheses."""
    def check(result, record, _):
        expect(result["status"] == 101, f"exit status {result['status']}, expected 101; "
                                        f"standard error:\n{result['stderr']}")
        lines = [line for line in result["stderr"].splitlines() if report in line]
        expect(lines, f"standard error lacks {report!r}:\n{result['stderr']}")
        if hresult:
            expect(lines[0].endswith(f"({hresult})"),
                   f"the report does not end with ({hresult}): {lines[0]!r}")
        expect(not result["closed_by_test"], "the program had to be closed by the test")
        expect(not result["window_left"], "a window stayed open")
        if not window_expected:
            expect(not result["window_seen"], "a window was shown")
    return check


ROWS = {
    "window_title": ("bridge", check_window_title),
    "client_size_96dpi": ("bridge", client_size(800, 600)),
    "client_size_144dpi": ("dpi144", client_size(1200, 900)),
    "window_icon": ("bridge", check_icon),
    "close_exits_zero": ("bridge", check_closed_with_zero),
    "profile_folder": ("bridge", check_profile_folder),
    "browser_arguments": ("bridge", check_browser_arguments),
    "environment_options": ("bridge", check_environment_options),
    "settings": ("bridge", check_settings),
    "scripts_then_navigation": ("bridge", check_scripts_then_navigation),
    "visible_and_focused": ("bridge", check_visible_and_focused),
    "greet_over_scheme": ("bridge", check_greet),
    "refused_command": ("bridge", check_refused),
    "tray_command": ("bridge", check_tray),
    "wrong_key": ("bridge", check_wrong_key),
    "cors_preflight": ("bridge", check_preflight),
    "posted_message": ("bridge", check_posted_message),
    "frame_origin": ("bridge", check_frames),
    "no_runtime": ("no_runtime", startup_failure("Failed to setup app: no WebView2 runtime ",
                                                 window_expected=False)),
    "environment_fails": ("fail_environment", startup_failure(
        "Failed to setup app: the WebView2 environment could not be created: ",
        window_expected=True, hresult="0x80004005")),
    "controller_fails": ("fail_controller", startup_failure(
        "Failed to setup app: the WebView2 controller could not be created: ",
        window_expected=True, hresult="0x80070005")),
    "document_script_fails": ("fail_document_script", startup_failure(
        "Failed to setup app: a document script could not be added: ",
        window_expected=True, hresult="0x80070057")),
}
