// What the stand-in plays: scenario.json in the runtime folder. Without the file it plays an
// empty page: the navigation completes and nothing else happens until the window is closed.
//
// {
//   "fail": {"environment": "0x80004005", "environment_call": ..., "controller": ...,
//            "document_script": 2, "document_script_result": "0x80070057"},
//   "steps": [
//     {"request": {"name": "greet", "uri": "http://ipc.localhost/greet", "method": "POST",
//                  "headers": [["Origin", "https://quillora.app"], ...], "body": "...",
//                  "frame": "main" | "same-origin" | "cross-origin",
//                  "source": "document" | "shared-worker" | "service-worker"},
//      "await": true},
//     {"message": {"name": "...", "source": "https://quillora.app/", "text": "..."}}
//   ]
// }
//
// "{key}" in header values, bodies and message texts stands for the invocation key, which the
// stand-in reads from the document scripts it was given, as the page would have it. A step
// whose answer is awaited (the default) is answered before the next one starts; the record
// ends with the event "scenario_done" once every awaited answer has come.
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
  std::optional<RequestStep> request;
  std::optional<MessageStep> message;
  bool await_answer = true;
};

struct Failures {
  std::optional<HRESULT> environment;       // through the completion handler
  std::optional<HRESULT> environment_call;  // returned by the entry point itself
  std::optional<HRESULT> controller;
  unsigned document_script = 0;  // 1-based; 0: none fails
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
