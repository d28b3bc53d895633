"""The page bridge in the real engine: pages call native code over both transports and get
exact answers; requests without the invocation key are never answered."""

import json
import os
import re
import time
import unittest

from harness import E2ETestCase, HERE, PAGES, REMOTE_PORT, Service

GREETING = "Hello, %s! You've been greeted from C++!"
CSP_BLOCKING_THE_SCHEME = ("Content-Security-Policy", "connect-src 'self'")
MISMATCH_LINE = re.compile(r"page bridge: ignored a request over the (scheme|message) transport "
                           r"that carried a wrong invocation key")


def args_error(inner):
    return "invalid args `name` for command `greet`: " + inner


# What every page that runs bridge_cases.html must see, on either transport.
EXPECTED_CASES = {
    "greet_ada": {"ok": GREETING % "Ada"},
    "greet_empty": {"ok": GREETING % ""},
    "greet_missing": {"err": args_error("command greet missing required key name")},
    "greet_five": {"err": args_error("invalid type: integer `5`, expected a borrowed string")},
    "greet_null": {"err": args_error("invalid type: null, expected a borrowed string")},
    "greet_array": {"err": args_error("command greet expected a value for key name but the IPC "
                                      "call used a bytes payload")},
    "greet_typed_array": {"err": args_error("command greet expected a value for key name but the "
                                            "IPC call used a bytes payload")},
    "greet_extra": {"ok": GREETING % "Ada"},
    "greet_map": {"ok": GREETING % "Map"},
    "greet_getter": {"ok": GREETING % "Getter"},
    "greet_to_json": {"ok": GREETING % "ToJSON"},
    "greet_null_prototype": {"ok": GREETING % "Bare"},
    "greet_upper": {"err": "Command GREET not found"},
    "greet_odd_name": {"ok": GREETING % '</script>"\\\u2028\u00e9\U0001F600'},
    "tray": {"err": "plugin tray not found"},
    "refused": {"err": "Command plugin:window|close not allowed by ACL"},
    "no_bar": {"err": "Command plugin:app not allowed by ACL"},
    "app_name": {"ok": "Quillora"},
    "image_new_is_number": {"ok": True},
    "image_size": {"ok": {"width": 2, "height": 1}},
    "image_rgba": {"ok": {"bytes": [1, 2, 3, 4, 250, 251, 252, 253]}},
    "fetch_no_header": {"err": "missing channel id header"},
    "fetch_unknown": {"err": "data not found"},
}

FALLBACK_WARNING = "could not be sent over its scheme"


def page_route(name, headers=()):
    """A route that serves pages/<name> with extra response headers."""
    def serve(handler, body=None):
        with open(os.path.join(PAGES, name), "rb") as f:
            handler._send(200, f.read(), headers=list(headers))
    return serve


def server_redirect_route(address):
    def serve(handler, body=None):
        handler.send_response(302)
        handler.send_header("Location", address)
        handler.send_header("Content-Length", "0")
        handler.end_headers()
    return serve


def slow_route(seconds, name="blank.html"):
    """A route that answers with pages/<name> only after `seconds`."""
    def serve(handler, body=None):
        time.sleep(seconds)
        page_route(name)(handler)
    return serve


def bootstrap_route():
    """A route that serves the bridge's page script with a test configuration."""
    source = os.path.join(os.path.dirname(os.path.dirname(HERE)), "src", "bridge", "bootstrap.js")
    config = {"key": "k", "scheme": "ipc", "localhostHost": False,
              "callbackHeader": "C", "errorHeader": "E", "keyHeader": "K", "replyHeader": "R",
              "keyMember": "k", "bytesMember": "b", "bytesBase64": "base64",
              "bytesAnswer": "base64:", "documentMember": "d",
              "originMember": "o"}

    def serve(handler, body=None):
        with open(source, encoding="utf-8") as f:
            script = f.read().replace("/*QUILLORA_BRIDGE_CONFIG*/", json.dumps(config))
            script = script.replace("@BRIDGE_GLOBAL_OBJECT@", "__TEST_BRIDGE__")
        handler._send(200, script, "text/javascript")
    return serve


def message_channel_route(*path):
    """A route that serves a platform's message-channel script with the channel's name written
    in for its mark, as the shell does (the name is "ipc", bridge::wire::kMessageHandler)."""
    source = os.path.join(os.path.dirname(os.path.dirname(HERE)), *path)

    def serve(handler, body=None):
        with open(source, encoding="utf-8") as f:
            script = f.read().replace("@MESSAGE_HANDLER@", "ipc")
        handler._send(200, script, "text/javascript")
    return serve


def redirect_route(address):
    def serve(handler, body=None):
        handler._send(200, "<!doctype html><script>location.replace(%r)</script>" % address)
    return serve


class BridgeTest(E2ETestCase):
    root_page = "bridge_cases.html"

    def remote_service(self):
        remote = Service(port=REMOTE_PORT)
        self.addCleanup(remote.close)
        return remote

    def assertCases(self, results, expected=EXPECTED_CASES):
        self.maxDiff = None
        self.assertEqual(results, expected)

    def mismatch_lines(self, program):
        return [line for line in program.stderr().splitlines() if MISMATCH_LINE.search(line)]

    def test_scheme_transport_answers_every_case(self):
        program = self.launch()
        report = self.service.next_report()
        self.assertCases(report["results"])
        self.assertFalse([w for w in report["warnings"] if FALLBACK_WARNING in w],
                         "the scheme transport was not used: %r" % report["warnings"])
        # Both page functions of every call are gone once it settled.
        self.assertEqual(report["leftover"], [])
        self.assertFalse(report["invokeWritable"])
        # The shell's event registry adds members of its own beside these.
        self.assertLessEqual({"invoke", "ipc", "postMessage", "registerCallback", "schemeAddress"},
                             set(report["apiNames"]))
        self.assertEqual(report["schemeAddress"], "ipc://localhost/plugin%3Aapp%7Cname")
        self.assertIsNone(program.proc.poll())

    def test_document_whose_policy_blocks_the_scheme_is_answered_over_messages(self):
        self.service.routes["/"] = page_route("bridge_cases.html", [CSP_BLOCKING_THE_SCHEME])
        program = self.launch()
        report = self.service.next_report()
        self.assertCases(report["results"])
        # The first request found the scheme blocked; every later one used the message channel.
        fallbacks = [w for w in report["warnings"] if FALLBACK_WARNING in w]
        self.assertEqual(len(fallbacks), 1, report["warnings"])
        self.assertEqual(report["leftover"], [])
        self.assertIsNone(program.proc.poll())

    def test_remote_page_is_refused_family_operations_but_greeted(self):
        remote = self.remote_service()
        self.service.routes["/"] = redirect_route(remote.origin + "/pages/bridge_remote.html")
        expected = {
            "greet_ada": {"ok": GREETING % "Ada"},
            "greet_five": {"err": args_error("invalid type: integer `5`, expected a borrowed "
                                             "string")},
            "tray": {"err": "Command plugin:tray|new not allowed by ACL"},
            "app_name": {"err": "Command plugin:app|name not allowed by ACL"},
            "window_size": {"err": "Command plugin:window|inner_size not allowed by ACL"},
            "shell_open": {"err": "Command plugin:shell|open not allowed by ACL"},
            # The data channel's own operation is never refused.
            "fetch_no_header": {"err": "missing channel id header"},
        }
        self.launch()
        report = remote.next_report()
        self.assertEqual(report["origin"], remote.origin)
        self.assertCases(report["results"], expected)
        self.assertFalse([w for w in report["warnings"] if FALLBACK_WARNING in w])

    def test_remote_page_over_the_message_transport(self):
        remote = self.remote_service()
        remote.routes["/csp"] = page_route("bridge_remote.html", [CSP_BLOCKING_THE_SCHEME])
        self.service.routes["/"] = redirect_route(remote.origin + "/csp")
        self.launch()
        report = remote.next_report()
        self.assertTrue([w for w in report["warnings"] if FALLBACK_WARNING in w])
        results = report["results"]
        self.assertEqual(results["greet_ada"], {"ok": GREETING % "Ada"})
        self.assertEqual(results["tray"], {"err": "Command plugin:tray|new not allowed by ACL"})
        self.assertEqual(results["app_name"],
                         {"err": "Command plugin:app|name not allowed by ACL"})
        self.assertEqual(results["fetch_no_header"], {"err": "missing channel id header"})

    def test_messages_are_judged_by_the_document_that_sent_them(self):
        # The attack: a remote document navigates to its own address that redirects to the
        # application's site, and keeps calling while that navigation is in flight. The web
        # view already names the local target; the calls still come from the remote document.
        remote = self.remote_service()
        remote.routes["/attack"] = page_route("bridge_redirect_attack.html",
                                              [CSP_BLOCKING_THE_SCHEME])
        remote.routes["/hop"] = server_redirect_route(self.service.origin + "/slow")
        self.service.routes["/slow"] = slow_route(4)
        self.service.routes["/"] = redirect_route(remote.origin + "/attack")
        program = self.launch()
        report = remote.next_report()
        while not report["final"]:
            report = remote.next_report()
        self.assertEqual(report["before"], 1, report)
        self.assertEqual((report["allowed"], report["other"]), (0, []), report)
        self.assertGreater(report["refused"], 1, report)
        self.assertIsNone(program.proc.poll(), program.stderr())

    def test_calls_at_the_reading_limits_settle_alike_on_both_transports(self):
        for headers in ([], [CSP_BLOCKING_THE_SCHEME]):
            with self.subTest(csp=bool(headers)):
                self.service.routes["/"] = page_route("bridge_settle.html", headers)
                program = self.launch()
                report = self.service.next_report()
                results = report["results"]
                self.assertEqual(results["deep_128"], {"ok": GREETING % "x"})
                self.assertEqual(results["deep_129"],
                                 {"err": "JSON nesting deeper than 128 levels"})
                # The reader's own message, which names the place of the fault.
                surrogate = results["lone_surrogate"].get("err", "")
                self.assertIn("surrogate U+D800..U+DBFF", surrogate, results)
                # A header the page chose travels outside the JSON text over the scheme, so
                # only the message transport can find it unreadable; either way the call
                # settles.
                self.assertNotIn("pending", results["lone_surrogate_in_header"], results)
                self.assertEqual(report["leftover"], [])
                self.assertIsNone(program.proc.poll(), program.stderr())
                program.kill()

    def test_requests_above_the_size_bound_get_a_clear_error(self):
        greeting_length = len(GREETING % "") + 10 * 1000 * 1000
        too_large = "request larger than 67108864 bytes"
        for headers in ([], [CSP_BLOCKING_THE_SCHEME]):
            with self.subTest(csp=bool(headers)):
                self.service.routes["/"] = page_route("bridge_large.html", headers)
                program = self.launch()
                report = self.service.next_report(timeout=180)
                self.assertEqual(report["results"], {
                    "ten_mb": {"okLength": greeting_length},
                    "above_bound": {"err": too_large},
                    # The scheme's policy refuses from the command and the address, before
                    # the body is read; a posted message is measured before it is read at all.
                    "refused_above_bound": {
                        "err": too_large if headers else
                        "Command plugin:window|close not allowed by ACL"},
                    "after": {"ok": GREETING % "Ada"},
                })
                self.assertIsNone(program.proc.poll(), program.stderr())
                program.kill()

    def test_long_byte_values_in_arguments_arrive_whole_on_both_transports(self):
        for headers in ([], [CSP_BLOCKING_THE_SCHEME]):
            with self.subTest(csp=bool(headers)):
                self.service.routes["/"] = page_route("bridge_pixels.html", headers)
                program = self.launch()
                report = self.service.next_report(timeout=60)
                self.assertEqual(report["results"], {
                    "typed": {"same": True},
                    "view_of_part": {"same": True},
                    "number_array": {"same": True},
                    "buffer": {"same": True},
                    "value_out_of_range": {"err": "invalid args `rgba` for command `new`: invalid "
                                                  "value: integer `256`, expected a byte (0 to 255)"},
                    "wrong_size": {"err": "a 65x1 image needs 260 RGBA bytes, got 256"},
                    "look_alike": {"ok": GREETING % '"__quillora_bytes_0_0_0"'},
                })
                self.assertEqual(report["errors"], [])
                self.assertIsNone(program.proc.poll(), program.stderr())
                program.kill()

    def test_large_bytes_and_objects_travel_both_ways_over_messages(self):
        self.service.routes["/"] = page_route("bridge_bytes.html", [CSP_BLOCKING_THE_SCHEME])
        program = self.launch()
        report = self.service.next_report(timeout=180)
        self.assertEqual(report["round"], 1)
        size = {"ok": {"width": 1280, "height": 2048}}
        self.assertEqual(report["first"], {
            "new_is_number": {"ok": True},
            "rgba": {"same": True},
            "size": size,
            "rgba_1": {"same": True},
            "rgba_2": {"same": True},
            "rgba_3": {"same": True},
            "raw_bytes": {"err": args_error("command greet expected a value for key name but the "
                                            "IPC call used a bytes payload")},
        })
        # Replies still on their way when the first document went reached no page function of
        # the document that replaced it; that one is served as before.
        self.assertEqual(report["results"], {"rgba_after_reload": {"same": True},
                                             "size_after_reload": size})
        self.assertEqual(report["leftover"], [])
        self.assertEqual(report["errors"], [])
        self.assertTrue([w for w in report["warnings"] if FALLBACK_WARNING in w], report["warnings"])
        self.assertIsNone(program.proc.poll(), program.stderr())

    def test_callback_ids_are_drawn_again_while_taken(self):
        self.service.routes["/bootstrap-under-test.js"] = bootstrap_route()
        self.service.routes["/"] = redirect_route("/pages/bridge_frame_of.html?bridge_ids.html")
        program = self.launch()
        report = self.service.next_report()
        self.assertEqual(report["ids"], [5, 9, 12])
        self.assertEqual(report["pending"], ["_7", "_8"])
        self.assertEqual(report["called"], [["first", "a"], ["second", "b"], ["third", "c"],
                                            ["page", 11]])
        self.assertIsNone(program.proc.poll(), program.stderr())

    def test_bytes_travel_as_base64_with_or_without_the_engines_methods(self):
        self.service.routes["/bootstrap-under-test.js"] = bootstrap_route()
        for query in ("", "?plain"):
            with self.subTest(query=query):
                self.service.routes["/"] = redirect_route(
                    "/pages/bridge_frame_of.html?bridge_base64.html" + query)
                program = self.launch()
                report = self.service.next_report()
                self.assertEqual(report["plain"], bool(query))
                if query:
                    self.assertFalse(report["native"])
                expected = {"marker": "base64", "sent": True, "back": True}
                self.assertEqual(report["results"],
                                 {str(n): expected for n in (0, 1, 2, 3, 4, 5, 6, 256, 70001)})
                self.assertIsNone(program.proc.poll(), program.stderr())
                program.kill()

    def test_windows_message_channel_keeps_the_channel_it_started_with(self):
        # The Windows page script, in this engine: a frame has none of the bridge's own scripts.
        self.service.routes["/windows-channel-under-test.js"] = message_channel_route(
            "src", "shell", "win", "message_channel_win.js")
        self.service.routes["/"] = redirect_route("/pages/bridge_frame_of.html?windows_channel.html")
        program = self.launch()
        report = self.service.next_report()
        self.assertEqual(report["posted"], [["channel", "message with the key"]])
        self.assertTrue(report["frozen"])
        self.assertIsNone(program.proc.poll(), program.stderr())

    def test_requests_evicted_from_the_waiting_list_are_answered(self):
        self.service.routes["/"] = page_route("bridge_parked.html")
        program = self.launch()
        report = self.service.next_report()
        evicted = {"ok": "503 too many requests waiting for an answer"}
        self.assertEqual(report["counts"], {json.dumps(evicted, separators=(",", ":")): 2,
                                            json.dumps({"pending": True},
                                                       separators=(",", ":")): 256})
        self.assertIsNone(program.proc.poll(), program.stderr())

    def test_requests_with_another_key_are_never_answered(self):
        self.service.routes["/"] = page_route("bridge_forged.html")
        program = self.launch()
        report = self.service.next_report()
        self.assertEqual(report["hasBridge"], "object")
        self.assertTrue(report["hasMessageHandler"])
        self.assertEqual(report["schemeWrongKey"], {"pending": True})
        self.assertEqual(report["schemeBlobWrongKey"], {"pending": True})
        # Without any key header the request is malformed and answered at once, body unread.
        self.assertEqual(report["schemeBlobNoKey"], {"ok": "500 missing Quillora-Invoke-Key header"})
        self.assertEqual(report["schemeFormNoKey"], {"ok": "500 missing Quillora-Invoke-Key header"})
        self.assertEqual(report["called"], [])
        self.assertEqual(report["greet"], {"ok": GREETING % "Ada"})
        # The malformed messages are answered on the console only.
        self.assertIn("missing field `__quilloraKey`", report["errors"])
        self.assertTrue(any("syntax error while parsing value" in e for e in report["errors"]),
                        report["errors"])

        lines = self.mismatch_lines(program)
        self.assertEqual(sorted(set(re.search(r"over the (\w+)", l).group(1) for l in lines)),
                         ["message", "scheme"], program.stderr())
        self.assertEqual(len(lines), 4, program.stderr())
        self.assertNotIn("AAAAAAAAAAAAAAAAAAAA", program.stderr())
        self.assertIsNone(program.proc.poll())

    def test_cross_origin_frame_cannot_use_the_bridge(self):
        remote = self.remote_service()
        self.service.routes["/"] = redirect_route(
            "/pages/bridge_frame_host.html?remote=" + remote.origin)
        program = self.launch()
        frame = remote.next_report()
        self.assertFalse(frame["top"])
        # The bootstrap and its key are given to top-level documents only.
        self.assertEqual(frame["hasBridge"], "undefined")
        self.assertEqual(frame["schemeWrongKey"], {"pending": True})
        self.assertEqual(frame["schemeBlobWrongKey"], {"pending": True})
        self.assertEqual(frame["schemeBlobNoKey"], {"ok": "500 missing Quillora-Invoke-Key header"})
        self.assertEqual(frame["called"], [])
        host = self.service.next_report()
        self.assertEqual(host["greet"], {"ok": GREETING % "host"})
        # The frame's malformed messages are answered on the top document's console only.
        self.assertIn("missing field `__quilloraKey`", host["errors"])
        self.assertEqual(host["leftover"], [])
        self.assertEqual(len(self.mismatch_lines(program)), 4, program.stderr())
        self.assertIsNone(program.proc.poll())

    def test_hostile_page_never_sees_the_key(self):
        for headers in ([], [CSP_BLOCKING_THE_SCHEME]):
            with self.subTest(csp=bool(headers)):
                self.service.routes["/"] = page_route("bridge_hostile.html", headers)
                program = self.launch()
                report = self.service.next_report()
                self.assertEqual(report["sightings"], [])
                self.assertEqual(report["results"]["greet_ada"], {"ok": GREETING % "Ada"})
                self.assertEqual(report["results"]["greet_headers"], {"ok": GREETING % "H"})
                self.assertEqual(report["results"]["greet_bytes"]["err"],
                                 args_error("command greet expected a value for key name but "
                                            "the IPC call used a bytes payload"))
                program.kill()

    def test_reload_while_calls_are_in_flight(self):
        for headers in ([], [CSP_BLOCKING_THE_SCHEME]):
            with self.subTest(csp=bool(headers)):
                self.service.routes["/"] = page_route("bridge_reload.html", headers)
                program = self.launch()
                report = self.service.next_report()
                self.assertEqual(report["round"], 1)
                self.assertEqual(report["greet"], {"ok": GREETING % "after reload"})
                self.assertEqual(report["leftover"], [])
                self.assertIsNone(program.proc.poll(), program.stderr())
                program.kill()

    def test_a_thousand_calls_at_once_are_all_answered(self):
        for headers in ([], [CSP_BLOCKING_THE_SCHEME]):
            with self.subTest(csp=bool(headers)):
                self.service.routes["/"] = page_route("bridge_load.html", headers)
                program = self.launch()
                report = self.service.next_report(timeout=60)
                self.assertEqual((report["answered"], report["wrong"], report["leftover"], report["errors"]),
                                 (1000, 0, [], []))
                self.assertIsNone(program.proc.poll(), program.stderr())
                # Each request's reference is released exactly once.
                self.assertNotIn("CRITICAL", program.stderr())
                program.kill()


if __name__ == "__main__":
    unittest.main()
