"""The rows checked after the Wine runs of Quillora.exe with the stand-in runtime.

Each row is a function of one run's results: result.json (exit status, standard error, the
window as X saw it) and the stand-in's record (runtime/calls.jsonl, one JSON object a line).
It raises Failed with what differs from the program's correct behaviour. ROWS names each
row's run (a case of quillora_wine.py).
"""
import json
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


def menu_event_scripts(record):
    """The scripts that told the page of a chosen menu item."""
    return [r["args"]["javaScript"] for r in calls(record, "ICoreWebView2.ExecuteScript")
            if "menu-event" in r["args"]["javaScript"]]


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


def icon_sizes(big, small):
    """The window carries a big and a small icon made for its DPI, not one picture for both."""
    def check(result, record, _):
        window = result["window"]
        expect(window is not None, "no window was shown")
        sizes = sorted((icon["width"], icon["height"]) for icon in window["icons"])
        expected = sorted([(big, big), (small, small)])
        expect(sizes == expected, f"the window's icons are {sizes}, expected {expected}")
    return check


def closed_with_zero(controllers=1):
    """Closing the window ends the program with status 0; each controller was closed once."""
    def check(result, record, _):
        expect(result["closed_by_test"], "the window could not be closed")
        expect(result["status"] == 0, f"closing the window ended the program with "
                                      f"{result['status']}; standard error:\n{result['stderr']}")
        closes = calls(record, "ICoreWebView2Controller.Close")
        expect(len(closes) == controllers,
               f"{controllers} controllers were closed {len(closes)} times")
    return check


check_closed_with_zero = closed_with_zero()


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
    # Files dropped from outside go to the window's own drop target.
    ("ICoreWebView2Controller4.put_AllowExternalDrop", 0),
]


def check_settings(result, record, _):
    made = [(r["call"], list(r["args"].values())[0]) for r in record
            if r.get("object") in ("settings", "controller") and ".put_" in r.get("call", "")
            and r["call"] in {name for name, _ in SETTINGS}]
    asked = [(r["object"], r["args"]["iid"], r["args"]["answer"])
             for r in calls(record, "IUnknown.QueryInterface")
             if r.get("object") in ("settings", "controller")]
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


GREETING = "\"Hello, Ada! You've been greeted from C++!\""


def expect_pending_at_close(record, names):
    closed = events(record, "closed")
    expect(closed, "the web view was never closed")
    missing = sorted(set(names) - set(closed[-1]["unanswered"]))
    expect(not missing, f"{len(missing)} requests were no longer pending when the web view "
                        f"closed, the first: {missing[:5]}")


def completes_by_deferral(record):
    counts = {}
    for r in calls(record, "ICoreWebView2Deferral.Complete"):
        counts[r["object"]] = counts.get(r["object"], 0) + 1
    return counts


def check_many_requests(result, record, _):
    """One request with a wrong key waits while 260 others are answered: only the one the
    bridge dropped is parked, so it is never evicted, and each deferral is completed once."""
    greets = [f"greet-{i}" for i in range(1, 261)]
    for name in greets:
        expect_reply(record, name, GREETING)
    got = [r for r in record if r.get("event") in ("answer", "network")
           and r.get("request") == "wrong-key"]
    expect(not got, f"the request with a wrong key was answered or sent on: {got}")
    expect_pending_at_close(record, ["wrong-key"])
    twice = {name: n for name, n in completes_by_deferral(record).items() if n != 1}
    expect(not twice, f"deferrals completed more than once: {dict(list(twice.items())[:5])}")
    responses = calls(record, "ICoreWebView2Environment.CreateWebResourceResponse")
    expect(len(responses) == len(greets),
           f"{len(responses)} responses were built for {len(greets)} answered requests")


def check_eviction(result, record, _):
    """258 requests with a wrong key: the two oldest make room (answered 503), the others stay
    pending until the web view closes, and none goes on to the network."""
    names = [f"wrong-key-{i}" for i in range(1, 259)]
    network = [r["request"] for r in events(record, "network")]
    expect(not network, f"requests went on to the network: {network[:5]}")
    for name in names[:2]:
        got = answer(record, name)
        actual = (got["status"], got["body"])
        expected = (503, "too many requests waiting for an answer")
        expect(actual == expected, f"{name}: answered {actual}, expected {expected}")
    answered = [r["request"] for r in events(record, "answer")]
    expect(len(answered) == 2, f"{len(answered)} requests were answered: {answered[:5]}")
    expect_pending_at_close(record, names[2:])
    twice = {name: n for name, n in completes_by_deferral(record).items() if n != 1}
    expect(not twice, f"deferrals completed more than once: {dict(list(twice.items())[:5])}")


def check_renderer_failed(result, record, _):
    """A renderer that exited, then one that hangs: the page is loaded again after each, and
    the web view goes on answering."""
    expect_reply(record, "before", GREETING)
    failed = [i for i, r in enumerate(record) if r.get("event") == "process_failed"]
    expect(len(failed) == 2, f"{len(failed)} process failures were played")
    reloads = [i for i, r in enumerate(record) if r.get("call", "").endswith("ICoreWebView2.Reload")]
    expect(len(reloads) == 2 and reloads[0] > failed[0] and reloads[1] > failed[1],
           f"the page was reloaded at {reloads} for failures at {failed}")
    expect_reply(record, "after", GREETING)
    expect(len(calls(record, "CreateWebViewEnvironmentWithOptionsInternal")) == 1,
           "a renderer's failure made a new environment")


def check_browser_failed(result, record, start_url):
    """The browser process ended: the web view is created again with the same profile, the
    same document scripts and the same start address, and the program goes on."""
    entries = calls(record, "CreateWebViewEnvironmentWithOptionsInternal")
    expect(len(entries) == 2, f"the environment was created {len(entries)} times, expected 2")
    folders = {e["args"]["userDataFolder"] for e in entries}
    expect(len(folders) == 1, f"the profile changed: {folders}")
    failed = next(i for i, r in enumerate(record) if r.get("event") == "process_failed")
    after = record[failed:]
    expect(calls(after, "ICoreWebView2Controller.Close"), "the old controller was not closed")
    scripts = [r["args"]["javaScript"] for r in calls(record, "AddScriptToExecuteOnDocumentCreated")]
    half = len(scripts) // 2
    expect(len(scripts) % 2 == 0 and scripts[:half] == scripts[half:],
           "the new web view did not get the same document scripts")
    navigations = [r["args"]["uri"] for r in calls(after, "ICoreWebView2.Navigate")]
    expect(navigations == [start_url], f"after the failure the web view went to {navigations}")
    expect(events(record, "scenario_done"), "the new web view never showed its page")
    expect_reply(record, "before", GREETING)


def check_browser_failed_again(result, record, _):
    report = ("the WebView2 browser process ended and the web view could not be created "
              "again: the WebView2 environment could not be created: ")
    startup_failure(report, window_expected=True, hresult="0x80004005")(result, record, _)
    expect("Failed to setup app" not in result["stderr"],
           "the failure is reported as one of the start-up")


def check_worker_replies(result, record, _):
    """plugin:shell|open is answered from a worker: each of 40 calls answered once with the
    open rule's refusal (a fault, such as a runtime object released on the worker, fails the
    run)."""
    for i in range(1, 41):
        got = answer(record, f"open-{i}")
        expect(got["status"] == 200 and ["Quillora-Reply", "error"] in got["headers"],
               f"open-{i}: answered {got['status']} {got['headers']} {got['body']}")


# The window's state as the page reads it through the bridge, in the order asked.
WINDOW_STATE = [
    ("maximized-before", "false"), ("toggle-1", "null"), ("maximized-after-toggle", "true"),
    ("toggle-2", "null"), ("maximized-after-second-toggle", "false"),
    ("inner_size", '{"height":600,"width":800}'), ("scale_factor", "1.0"), ("theme", '"light"'),
    ("is_fullscreen", "false"), ("is_minimized", "false"), ("is_visible", "true"),
    ("is_resizable", "true"), ("is_decorated", "true"), ("is_closable", "true"),
    ("is_enabled", "true"), ("is_maximizable", "true"), ("is_minimizable", "true"),
    ("title", '"Quillora"'),
]
# Answered, with values that depend on the display.
WINDOW_READINGS = ["outer_size", "inner_position", "outer_position", "current_monitor",
                   "primary_monitor", "available_monitors", "cursor_position"]


def check_window_state(result, record, _):
    """Maximize and restore from the page, and every reading of the window's state."""
    got = []
    for name, _value in WINDOW_STATE:
        answered = answer(record, name)
        got.append((name, answered["body"]))
    expect(got == WINDOW_STATE, f"the window's state read {got}\nexpected {WINDOW_STATE}")
    # Maximized, the web view filled the larger client area; restored, it is back to 800 by 600.
    widths = [r["args"]["bounds"][2] for r in calls(record, "ICoreWebView2Controller.put_Bounds")]
    expect(any(width > 800 for width in widths) and widths[-1] == 800,
           f"the web view's widths were {widths}")
    for name in WINDOW_READINGS:
        answered = answer(record, name)
        expect(["Quillora-Reply", "error"] not in answered["headers"],
               f"{name} failed: {answered['body']}")


def check_context_menu(result, record, _):
    """The page's context menu (TrackPopupMenu), the second item chosen with the keyboard: the
    page hears that item, through the listener it registered."""
    for name in ("listen", "menu", "first", "second", "append", "popup"):
        got = answer(record, name)
        expect(["Quillora-Reply", "error"] not in got["headers"], f"{name}: {got['body']}")
    seen = events(record, "script_seen")
    expect(seen, f"the page never heard the chosen item (keys sent: {result.get('keys_sent')})")
    scripts = menu_event_scripts(record)
    expect(scripts and all("context-first" not in s for s in scripts),
           f"the menu events were {scripts}")


def check_menu_bar(result, record, _):
    """A menu bar set by the page takes its height from the client area, and an item chosen
    from it with the keyboard (F10, Down, Return) reaches the page's listener."""
    for name in ("listen", "bar", "tools", "ping", "fill-tools", "fill-bar", "set-bar"):
        got = answer(record, name)
        expect(["Quillora-Reply", "error"] not in got["headers"], f"{name}: {got['body']}")
    size = answer(record, "size-with-bar")["body"]
    expect('"height":600' not in size and '"width":800' in size,
           f"with the menu bar the client area is {size}")
    expect(events(record, "script_seen"),
           f"the page never heard the item (keys sent: {result.get('keys_sent')})")


def check_context_menu_escape(result, record, _):
    """A context menu dismissed with Escape: the page hears no item. Requests that come while
    the menu's own loop runs (greetings answered at once, a shell call answered from a worker)
    are each answered once, in the order sent, before the menu goes; calls still on a worker
    when it showed are answered too, and the request after it as well."""
    for name in ("listen", "menu", "only", "append", "popup"):
        got = answer(record, name)
        expect(["Quillora-Reply", "error"] not in got["headers"], f"{name}: {got['body']}")
    expect(result.get("keys_sent") == ["Escape"], f"keys sent: {result.get('keys_sent')}")
    marks = [i for i, r in enumerate(record) if r.get("event") in ("window_shown", "window_gone")]
    expect([record[i]["event"] for i in marks] == ["window_shown", "window_gone"],
           f"the menu was seen {[record[i]['event'] for i in marks]} "
           f"(scenario done: {result['scenario_done']})")
    shown, gone = marks
    during = [f"during-{i}" for i in range(1, 6)] + ["during-open"]
    for name in during:
        answer(record, name)  # once, not sent on to the network
    order = [r["request"] for r in record[shown:gone]
             if r.get("event") == "answer" and r.get("request") in during]
    expect(order == during, f"while the menu was shown the answers came as {order}")
    for name in during[:-1]:
        expect_reply(record, name, GREETING)
    for name in ("before-1", "before-2", "before-3", "during-open"):
        got = answer(record, name)
        expect(["Quillora-Reply", "error"] in got["headers"],
               f"{name}: answered {got['status']} {got['headers']} {got['body']}")
    expect(record.index(answer(record, "after")) > gone, "the request after the menu came early")
    expect_reply(record, "after", GREETING)
    heard = menu_event_scripts(record)
    expect(not heard, f"the page heard a menu item: {heard}")


def check_menu_predefined(result, record, _):
    """Predefined items of a menu bar chosen with the keyboard: Select All runs the page's
    editing command, Toggle Full Screen gives the web view the whole screen (1920 pixels
    wide), Close Window closes it and the program ends with 0 without the test closing it. The
    page's listener hears none of them."""
    for name in ("listen", "bar", "edit", "select-all-item", "fullscreen-item", "close-item",
                 "fill-edit", "fill-bar", "set-bar"):
        got = answer(record, name)
        expect(["Quillora-Reply", "error"] not in got["headers"], f"{name}: {got['body']}")
    seen = [i for i, r in enumerate(record) if r.get("event") == "script_seen"]
    expect(seen, f"no editing command reached the page (keys sent: {result.get('keys_sent')})")
    widths = [r["args"]["bounds"][2]
              for r in calls(record[seen[0]:], "ICoreWebView2Controller.put_Bounds")]
    expect(1920 in widths, f"after Select All the web view's widths were {widths}")
    expect(not result["closed_by_test"] and result["status"] == 0,
           f"status {result['status']}, closed by the test: {result['closed_by_test']}; "
           f"standard error:\n{result['stderr']}")
    expect(not result["window_left"], "a window stayed open")
    closes = calls(record, "ICoreWebView2Controller.Close")
    expect(len(closes) == 1, f"the controller was closed {len(closes)} times")
    heard = menu_event_scripts(record)
    expect(not heard, f"the page heard a predefined item: {heard}")


def check_dpi_changed(result, record, _):
    """WM_DPICHANGED to 144 DPI with a suggested frame of 1200 by 900: the window takes that
    frame (its client area a little smaller, the web view's bounds and the page's reading
    following) and its icons are made again for 144 DPI, 48 and 24 pixels."""
    expect(events(record, "dpi_changed"), "the message was never sent")
    window = result["window"]
    expect(window is not None, "no window was shown")
    bounds = calls(record, "ICoreWebView2Controller.put_Bounds")[-1]["args"]["bounds"]
    expect(bounds[2:] == [window["width"], window["height"]],
           f"the web view's last bounds {bounds}, the client area {window['width']} by "
           f"{window['height']}")
    expect(1150 <= window["width"] < 1200 and 800 <= window["height"] < 900,
           f"the client area is {window['width']} by {window['height']} in a frame of 1200 by 900")
    size = json.loads(answer(record, "size-after")["body"])
    expect(size == {"width": window["width"], "height": window["height"]},
           f"the page read {size}")
    sizes = sorted((icon["width"], icon["height"]) for icon in window["icons"])
    expect(sizes == [(24, 24), (48, 48)], f"the window's icons are {sizes}")


def check_about_box(result, record, _):
    """The predefined About item chosen from the menu bar shows a message box titled with the
    product's name; requests that come while its loop runs are answered, Return dismisses it,
    the next request is answered and the page hears no menu event."""
    for name in ("listen", "bar", "help", "about-item", "fill-help", "fill-bar", "set-bar"):
        got = answer(record, name)
        expect(["Quillora-Reply", "error"] not in got["headers"], f"{name}: {got['body']}")
    marks = [i for i, r in enumerate(record) if r.get("event") in ("window_shown", "window_gone")]
    expect([record[i]["event"] for i in marks] == ["window_shown", "window_gone"],
           f"the box was seen {[record[i]['event'] for i in marks]} "
           f"(keys sent: {result.get('keys_sent')})")
    shown, gone = marks
    expect(record[shown].get("title") == "Quillora", f"the box is titled {record[shown]}")
    for name in ("during-1", "during-2", "during-3"):
        expect(shown < record.index(answer(record, name)) < gone,
               f"{name} was not answered while the box was shown")
        expect_reply(record, name, GREETING)
    expect(record.index(answer(record, "after")) > gone, "the request after the box came early")
    expect_reply(record, "after", GREETING)
    heard = menu_event_scripts(record)
    expect(not heard, f"the page heard a predefined item: {heard}")


def check_closed_during_creation(result, record, _):
    """The window closed before the runtime had its controller ready: status 0, no report, and a
    controller that still came is closed once."""
    expect(result["closed_by_test"], "the window could not be closed")
    expect(result["status"] == 0, f"the program ended with {result['status']}; standard error:\n"
                                  f"{result['stderr']}")
    expect("fatal error" not in result["stderr"], f"a fatal report:\n{result['stderr']}")
    expect(not result["window_left"], "a window stayed open")
    expect(not events(record, "scenario_done"), "the page was shown although the window closed")
    handed = calls(record, "ICoreWebView2Controller.get_CoreWebView2")
    closes = calls(record, "ICoreWebView2Controller.Close")
    expect(not handed and len(closes) <= 1,
           f"the late controller was used ({len(handed)} calls) or closed {len(closes)} times")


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
    "window_icons_96dpi": ("bridge", icon_sizes(32, 16)),
    "window_icons_144dpi": ("dpi144", icon_sizes(48, 24)),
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
    "many_requests_park_only_the_unanswered": ("many_requests", check_many_requests),
    "many_requests_close_exits_zero": ("many_requests", check_closed_with_zero),
    "eviction_of_waiting_requests": ("evict", check_eviction),
    "renderer_failure_reloads": ("renderer_failed", check_renderer_failed),
    "renderer_failure_close_exits_zero": ("renderer_failed", check_closed_with_zero),
    "browser_failure_recreates": ("browser_failed", check_browser_failed),
    "browser_failure_close_exits_zero": ("browser_failed", closed_with_zero(controllers=2)),
    "browser_failure_not_recreated": ("browser_failed_again", check_browser_failed_again),
    "replies_from_a_worker": ("worker_replies", check_worker_replies),
    "window_state_from_the_page": ("window_state", check_window_state),
    "context_menu_item_chosen_by_keyboard": ("context_menu", check_context_menu),
    "menu_bar_item_chosen_by_keyboard": ("menu_bar", check_menu_bar),
    "context_menu_escape_requests_kept": ("context_menu_escape", check_context_menu_escape),
    "context_menu_escape_close_exits_zero": ("context_menu_escape", check_closed_with_zero),
    "menu_bar_predefined_items": ("menu_predefined", check_menu_predefined),
    "dpi_change_resizes_and_remakes_icons": ("dpi_changed", check_dpi_changed),
    "about_box_from_the_menu_bar": ("about_box", check_about_box),
    "about_box_close_exits_zero": ("about_box", check_closed_with_zero),
    "closed_during_controller_creation": ("close_during_creation", check_closed_during_creation),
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


# Files dragged onto the window from another program (the drop case's drag source).
DROPPED_FILES = ["C:\\Quillora drop\\plain.txt", "C:\\Quillora drop\\Zo\u00eb \u6771\u4eac.txt"]
DROPEFFECT_COPY = 1


def drag_events(record):
    """The drag events the page's listeners heard, in order, as (event, payload)."""
    import re
    heard = []
    for r in calls(record, "ICoreWebView2.ExecuteScript"):
        found = re.search(r'f\(\{event:"(drag-[a-z]+)",id:\d+,payload:(.*)\}\);\}\)\(\);$',
                          r["args"]["javaScript"])
        if found:
            heard.append((found.group(1), json.loads(found.group(2))))
    return heard


def one_drag(result, record, index):
    """What the page heard during one drag, and what its source was told."""
    drags = result.get("drags") or []
    expect(len(drags) > index, f"the run made {len(drags)} drags")
    drag = drags[index]
    expect(drag.get("source_ready"), f"the drag source did not start: {drag}")
    expect(drag.get("source_status") == 0,
           f"the drag source ended with {drag.get('source_status')}")
    told = json.loads(drag["source_output"].splitlines()[-1])
    return drag, drag_events(record[drag["record_from"]:drag["record_to"]]), told


def expect_inside_client(event, payload):
    position = payload.get("position", {})
    expect(0 <= position.get("x", -1) < 800 and 0 <= position.get("y", -1) < 600,
           f"{event} at {position}, outside the 800 by 600 client area")


def expect_files_dragged(heard, last):
    """The page heard drag-enter with the dropped files, drag-overs, and then `last` alone."""
    names = [event for event, _ in heard]
    expect(names and names[0] == "drag-enter" and names[-1] == last
           and set(names[1:-1]) == {"drag-over"},
           f"the page heard {names[:3]} ... {names[-3:]} ({len(names)} events)")
    expect(heard[0][1]["paths"] == DROPPED_FILES, f"drag-enter paths {heard[0][1]['paths']}")


def check_drop_files(result, record, _):
    """Two files (one name outside ASCII) dragged from another program with copy, move and
    link allowed and released over the window: the page hears drag-enter with both paths,
    drag-over while the pointer moves, and drag-drop with both paths where the button was
    released, nothing after; the source is told the drop took a copy."""
    drag, heard, told = one_drag(result, record, 0)
    expect_files_dragged(heard, "drag-drop")
    expect(heard[-1][1]["paths"] == DROPPED_FILES, f"drag-drop paths {heard[-1][1]['paths']}")
    for event, payload in heard:
        expect_inside_client(event, payload)
    released = {"x": drag["target"][0], "y": drag["target"][1]}
    expect(heard[-1][1]["position"] == released,
           f"released at {released}, the drop at {heard[-1][1]['position']}")
    expect(told["result"] == "drop" and told["effect"] == DROPEFFECT_COPY,
           f"the source was told {told}, expected a drop that took a copy")
    expect(told["feedback"][-1:] == [DROPEFFECT_COPY],
           f"over the window the source saw the effects {told['feedback']}")


def check_drop_link_only_refused(result, record, _):
    """Files dragged by a source that allows only a link: the window refuses them (no copy to
    take): the page hears the drag come and go (drag-enter, drag-over, drag-leave) but never a
    drop, and the source is told nothing was taken at any point."""
    _, heard, told = one_drag(result, record, 1)
    expect_files_dragged(heard, "drag-leave")
    expect(told["effect"] == 0 and set(told["feedback"]) == {0},
           f"the source was told {told}, expected no effect at all")


def check_drop_text_refused(result, record, _):
    """Text (no file list) dragged over the window and released: the page hears nothing and
    the source is told nothing was taken."""
    _, heard, told = one_drag(result, record, 2)
    expect(not heard, f"the page heard {heard[:3]}")
    expect(told["effect"] == 0 and set(told["feedback"]) == {0},
           f"the source was told {told}, expected no effect at all")


ROWS.update({
    "drop_files_from_another_program": ("drop", check_drop_files),
    "drop_link_only_refused": ("drop", check_drop_link_only_refused),
    "drop_text_refused": ("drop", check_drop_text_refused),
    "drop_close_exits_zero": ("drop", check_closed_with_zero),
})


def check_other_process_failures(result, record, _):
    """Failures of the processes the runtime recovers by itself (a frame's renderer, utility,
    sandbox helper, GPU, plug-in and plug-in broker, one of unknown kind) and a kind beyond the
    list: the page is not reloaded, no new web view is made, nothing is reported, and the web
    view goes on answering."""
    expect_reply(record, "before", GREETING)
    played = [r["kind"] for r in events(record, "process_failed")]
    expect(played == [3, 4, 5, 6, 7, 8, 9, 42], f"the failures played were {played}")
    for what in ("ICoreWebView2.Reload", "ICoreWebView2.Navigate",
                 "CreateWebViewEnvironmentWithOptionsInternal",
                 "ICoreWebView2Controller.Close"):
        made = calls(record, what)
        wanted = 1 if what in ("ICoreWebView2.Navigate",
                               "CreateWebViewEnvironmentWithOptionsInternal") else 0
        # The one navigation and the one environment of the start; the close comes only from
        # the test closing the window, after the page was played.
        if what == "ICoreWebView2Controller.Close":
            after = record.index(answer(record, "after"))
            made = [r for r in made if record.index(r) < after]
        expect(len(made) == wanted, f"{what} was called {len(made)} times, expected {wanted}")
    expect_reply(record, "after", GREETING)
    expect(result["stderr"] == "", f"standard error:\n{result['stderr']}")


# The Minimize and Quit items of a menu bar, and the window's state as the page reads it.
MINIMIZE_READINGS = [
    ("minimized-before", "false"), ("minimized", "true"), ("maximized-while-minimized", "false"),
    ("visible-while-minimized", "true"), ("unminimize", "null"),
    ("minimized-after-unminimize", "false"), ("maximized-after-unminimize", "true"),
    ("restore", "null"), ("minimized-after-restore", "false"),
]


def check_minimize_and_quit(result, record, _):
    """Minimize chosen from a menu bar with the keyboard: the page reads the window minimized
    (still visible, not maximized); toggling maximize brings it back maximized, toggling again
    restores it to its size. Quit chosen then closes every window: the program ends with 0
    by itself, and the page hears neither item."""
    for name in ("bar", "window-menu", "minimize-item", "quit-item", "fill-window", "fill-bar",
                 "set-bar"):
        got = answer(record, name)
        expect(["Quillora-Reply", "error"] not in got["headers"], f"{name}: {got['body']}")
    got = [(name, answer(record, name)["body"]) for name, _ in MINIMIZE_READINGS]
    expect(got == MINIMIZE_READINGS, f"the page read {got}\nexpected {MINIMIZE_READINGS}")
    # Restored, the client area (800 wide, less the menu bar's height) and the web view are
    # as before the window was minimized.
    before, after = (json.loads(answer(record, name)["body"])
                     for name in ("size-before", "restored-size"))
    expect(before == after and before["width"] == 800,
           f"the client area was {before} before and {after} after")
    bounds = calls(record, "ICoreWebView2Controller.put_Bounds")[-1]["args"]["bounds"]
    expect(bounds == [0, 0, after["width"], after["height"]],
           f"the web view's last bounds are {bounds}")
    expect(result.get("keys_sent") == ["F10", "Down", "Return", "F10", "Down", "Down", "Return"],
           f"keys sent: {result.get('keys_sent')}")
    expect(not result["closed_by_test"] and result["status"] == 0,
           f"status {result['status']}, closed by the test: {result['closed_by_test']}; "
           f"standard error:\n{result['stderr']}")
    expect(not result["window_left"], "a window stayed open")
    expect(len(calls(record, "ICoreWebView2Controller.Close")) == 1,
           "the controller was not closed once")
    heard = menu_event_scripts(record)
    expect(not heard, f"the page heard a predefined item: {heard}")


ROWS.update({
    "other_process_failures_left_to_the_runtime": ("other_process_failed",
                                                   check_other_process_failures),
    "other_process_failures_close_exits_zero": ("other_process_failed", check_closed_with_zero),
    "minimize_then_quit_from_the_menu_bar": ("minimize_quit", check_minimize_and_quit),
})


# The frame's light or dark drawing, from the stand-in dwmapi.dll's record (result["dwm"]): the
# attribute the program set for its window, and the frame messages of that window after it.
# DWMWA_USE_IMMERSIVE_DARK_MODE as builds before 18985 number it: Wine's Windows 10 is build
# 18362 (version 1903).
DARK_FRAME_ATTRIBUTE = 19


def dwm_record(result):
    dwm = result.get("dwm")
    expect(dwm is not None, "the run had no stand-in dwmapi.dll (--dwmapi)")
    calls_made = [r for r in dwm if r.get("call") == "DwmSetWindowAttribute"]
    expect(calls_made, "the program never set a window attribute")
    windows = {r["window"] for r in calls_made}
    expect(len(windows) == 1, f"attributes were set for {len(windows)} windows: {calls_made}")
    return dwm


def expect_frame_at_start(result, dark):
    """The first attribute set for the window is the dark one, to the user's setting, before
    the window is first shown: the frame is never seen in the other colour."""
    dwm = dwm_record(result)
    first = next(r for r in dwm if r.get("call") == "DwmSetWindowAttribute")
    got = {key: first[key] for key in ("attribute", "size", "value", "visible")}
    expected = {"attribute": DARK_FRAME_ATTRIBUTE, "size": 4, "value": int(dark), "visible": False}
    expect(got == expected, f"the first attribute set was {got}, expected {expected}")
    shown = [i for i, r in enumerate(dwm) if r.get("message") == "WM_SHOWWINDOW"
             and r["wparam"] == 1 and r["window"] == first["window"]]
    expect(shown and shown[0] > dwm.index(first),
           f"the window was not shown after its frame's colour was set: {dwm[:8]}")


def check_frame_light_at_start(result, record, _):
    expect_frame_at_start(result, dark=False)


def check_frame_dark_at_start(result, record, _):
    expect_frame_at_start(result, dark=True)
    expect_reply(record, "theme-at-start", '"dark"')


def check_theme_change_repaints(result, record, _):
    """The user switches to light, then back to dark, while the window is shown: on each
    WM_SETTINGCHANGE naming "ImmersiveColorSet" the attribute follows the new setting and the
    frame is recalculated before the message is answered (WM_NCCALCSIZE, SWP_FRAMECHANGED), so
    the caption is drawn in the new colour at once rather than at the next activation or
    resize; the frame is painted again after it; the page reads the new theme."""
    dwm = dwm_record(result)
    window = next(r for r in dwm if r.get("call") == "DwmSetWindowAttribute")["window"]
    changes = [r for r in events(record, "theme_changed")]
    expect([(c["step"], c["apps_use_light_theme"], c["registry_status"]) for c in changes]
           == [("to-light", 1, 0), ("to-dark", 0, 0)], f"the theme changes made: {changes}")
    starts = [i for i, r in enumerate(dwm) if r.get("message") == "WM_SETTINGCHANGE"
              and r["window"] == window and r.get("setting") == "ImmersiveColorSet"]
    ends = [i for i, r in enumerate(dwm) if r.get("returned") == "WM_SETTINGCHANGE"
            and r["window"] == window]
    expect(len(starts) == 2 and len(ends) == 2,
           f"the window got {len(starts)} colour setting changes, answered {len(ends)}")
    for (start, end), dark in zip(zip(starts, ends), (False, True)):
        during = dwm[start + 1:end]
        attributes = [r for r in during if r.get("call") == "DwmSetWindowAttribute"]
        expect([(r["attribute"], r["value"], r["visible"]) for r in attributes]
               == [(DARK_FRAME_ATTRIBUTE, int(dark), True)],
               f"turning {'dark' if dark else 'light'}, the attributes set were {attributes}")
        after = during[during.index(attributes[0]) + 1:]
        recalculated = [r for r in after if r.get("message") == "WM_NCCALCSIZE"
                        and r["window"] == window and r["wparam"] == 1]
        expect(recalculated, f"turning {'dark' if dark else 'light'}, the frame was not redrawn "
               "once the attribute changed: no WM_NCCALCSIZE before the setting change was "
               f"answered (messages then: {[r.get('message') for r in after]})")
        painted = [r for r in dwm[start + 1 + during.index(attributes[0]):]
                   if r.get("message") == "WM_NCPAINT" and r["window"] == window]
        expect(painted, f"turning {'dark' if dark else 'light'}, the frame was never painted "
                        "after the attribute changed")
    for name, theme in (("theme-after-light", '"light"'), ("theme-after-dark", '"dark"')):
        expect_reply(record, name, theme)


ROWS.update({
    "frame_light_at_start": ("bridge", check_frame_light_at_start),
    "frame_dark_at_start": ("theme", check_frame_dark_at_start),
    "theme_change_repaints_frame": ("theme", check_theme_change_repaints),
})
