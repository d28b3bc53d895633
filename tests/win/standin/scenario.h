// What the stand-in plays: scenario.json in the runtime folder. Without the file it plays an
// empty page: the navigation completes and nothing else happens until the window is closed.
//
// {
//   "fail": {"environment": "0x80004005", "environment_call": ..., "controller": ...,
//            "document_script": 2, "document_script_result": "0x80070057",
//            "controller_delay_ms": 3000},
//   "steps": [
//     {"request": {"name": "greet", "uri": "http://ipc.localhost/greet", "method": "POST",
//                  "headers": [["Origin", "https://quillora.app"], ...], "body": "...",
//                  "frame": "main" | "same-origin" | "cross-origin",
//                  "source": "document" | "shared-worker" | "service-worker"},
//      "await": true, "repeat": 260},
//     {"message": {"name": "...", "source": "https://quillora.app/", "text": "..."}},
//     {"process_failed": {"name": "...", "kind": 0}},
//     {"await_script": {"name": "...", "contains": "..."}},
//     {"await_window": {"name": "...", "class": "#32768", "shown": true}},
//     {"dpi_changed": {"name": "...", "dpi": 144, "rect": [100, 100, 1300, 1000]}},
//     {"theme_change": {"name": "...", "apps_use_light_theme": 0}}
//   ]
// }
//
// "{key}" in header values, bodies and message texts stands for the invocation key, which the
// stand-in reads from the document scripts it was given, as the page would have it. A step
// whose answer is awaited (the default) is answered before the next one starts; the record
// ends with the event "scenario_done" once every awaited answer has come. A step with
// "repeat": N is played N times in a row, named "<name>-1" to "<name>-N". A request step with
// "capture": {"menu": "rid"} keeps the member "rid" of its answer's JSON body, which later
// steps name as "{menu}". An "await_script" step waits until the program runs a script that
// contains the text. An "await_window" step waits until a window of that class of this process
// is shown ("shown": true) or none is any more (false), recorded as "window_shown" (with its
// title) or "window_gone": for a popup menu ("#32768") or a message box ("#32770"), the steps
// after it then reach the program while the modal loop runs, or after it ended.
//
// A "process_failed" step raises ProcessFailed with the kind (COREWEBVIEW2_PROCESS_FAILED_KIND):
// 1 and 2 (the renderer exited or hangs) and every other kind (a frame's renderer, a helper
// process, or none the runtime knows) leave the web view working; 0 (the browser process
// exited) ends its environment and everything in it, and the page is not played further. An
// environment created after the first plays the empty page; "fail": {"environment_again":
// HRESULT} makes its creation fail instead.
//
// A "theme_change" step switches the user's applications to light (1) or dark (0) as the
// Settings app does (theme_step.h).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

enum class FrameKind { kMain, kSameOrigin, kCrossOrigin };
enum class SourceKind { kDocument, kSharedWorker, kServiceWorker };

struct RequestStep {
  std::string uri;
  std::string method = "POST";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  FrameKind frame = FrameKind::kMain;
  SourceKind source = SourceKind::kDocument;
};

struct MessageStep {
  std::string source;  // the posting document's address; empty: the navigated address
  std::string text;
};

struct Step {
  std::string name;
  // Members of the answer's JSON body kept as "{variable}" for later steps: variable, member.
  std::vector<std::pair<std::string, std::string>> capture;
  // A step that waits until the program runs a script containing this text.
  std::optional<std::string> await_script;
  // A step that waits until a window of a class of this process is shown or gone.
  struct AwaitWindow {
    std::wstring window_class;
    bool shown = true;
  };
  std::optional<AwaitWindow> await_window;
  struct DpiChange {
    unsigned dpi = 96;
    RECT suggested{};
  };
  std::optional<DpiChange> dpi_changed;
  std::optional<bool> theme_change_to_light;
  std::optional<RequestStep> request;
  std::optional<MessageStep> message;
  std::optional<int> process_failed;  // the kind
  bool await_answer = true;
};

struct Failures {
  std::optional<HRESULT> environment;       // through the completion handler
  std::optional<HRESULT> environment_call;  // returned by the entry point itself
  std::optional<HRESULT> controller;
  std::optional<HRESULT> environment_again;  // environments after the first
  unsigned controller_delay_ms = 0;          // the controller comes this much later
  unsigned document_script = 0;              // 1-based; 0: none fails
  HRESULT document_script_result = E_FAIL;
};

struct Scenario {
  Failures fail;
  std::vector<Step> steps;
};

// The scenario in `folder`, an empty one when there is no file, or the reason it cannot be read.
struct LoadedScenario {
  Scenario scenario;
  std::string error;
};
LoadedScenario load_scenario(const std::wstring& folder);

}  // namespace standin
