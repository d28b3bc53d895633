// The stand-in WebView2 runtime on its own, driven the way the program drives a runtime: the
// backend's create_environment() loads it from a fixed-runtime folder, and the backend's own
// interface declarations call it. Each test gets a folder of its own with a copy of the
// library (so each loads afresh) and its scenario, and reads back the stand-in's record.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "shell/win/com.h"
#include "shell/win/runtime_win.h"
#include "shell/win/webview2_api.h"

namespace quillora::shell::win {
namespace {

using ControllerCreated = Callback<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                   HRESULT, wv2::ICoreWebView2Controller*>;
using ScriptAdded = Callback<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             HRESULT, LPCWSTR>;
using ResourceRequested =
    Callback<wv2::ICoreWebView2WebResourceRequestedEventHandler, wv2::ICoreWebView2*,
             wv2::ICoreWebView2WebResourceRequestedEventArgs*>;

std::wstring folder_of_this_program() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

// A file that cannot be opened reads as empty text. The tests poll the record with this, so a
// record that does not exist yet just holds none of the lines they look for. Binary mode keeps the
// bytes as they were written.
std::string read_file(const std::wstring& path) {
  std::string text;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return text;
  char chunk[4096];
  for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    text.append(chunk, read);
  }
  std::fclose(file);
  return text;
}

// A fixed-runtime folder holding a fresh copy of the stand-in and, optionally, a scenario.
class RuntimeFolder {
 public:
  // The folder is named after the test, so a second run finds what the first one left. The steps
  // below allow for that: directories may exist already and the library is overwritten. Names must
  // differ between tests, or two would share one library and one record.
  RuntimeFolder(const char* test, const std::string& scenario) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"quillora-standin-" + platform::to_utf16(test);
    const std::wstring library = folder_ + L"\\EBWebView\\x64";
    CreateDirectoryW(folder_.c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\EBWebView").c_str(), nullptr);
    CreateDirectoryW(library.c_str(), nullptr);
    CopyFileW((folder_of_this_program() +
               L"\\standin\\runtime\\EBWebView\\x64\\EmbeddedBrowserWebView.dll")
                  .c_str(),
              (library + L"\\EmbeddedBrowserWebView.dll").c_str(), FALSE);
    // Without this, a test that passes no scenario would play the one an earlier run left here.
    DeleteFileW((folder_ + L"\\scenario.json").c_str());
    if (!scenario.empty()) {
      FILE* file = _wfopen((folder_ + L"\\scenario.json").c_str(), L"wb");
      std::fwrite(scenario.data(), 1, scenario.size(), file);
      std::fclose(file);
    }
  }

  RuntimeLocation location() const { return {folder_, true}; }
  std::string record() const { return read_file(folder_ + L"\\calls.jsonl"); }

 private:
  std::wstring folder_;
};

// Runs the message loop until `done` holds (or a generous limit, which fails the test).
void pump_until(const std::function<bool()>& done) {
  const ULONGLONG limit = GetTickCount64() + 20000;
  while (!done() && GetTickCount64() < limit) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  }
  // A failed ASSERT returns from this function alone and the caller carries on, so the tests still
  // have to check the objects they get back.
  ASSERT_TRUE(done()) << "the stand-in did not call back";
}

// Creation can fail in two ways and both end in `error`: create_environment() returns the failure
// itself, or the callback receives it. In either case the returned pointer is empty. The callback
// writes to locals of this function, which is why messages are pumped here until it has run.
ComPtr<wv2::ICoreWebView2Environment> start_environment(const RuntimeFolder& folder,
                                                        std::string* error = nullptr) {
  bool called = false;
  ComPtr<wv2::ICoreWebView2Environment> environment;
  auto started = create_environment(
      folder.location(), std::string("C:\\users\\Zoë\\AppData\\Local\\com.build-test-kelo.app"),
      "--autoplay-policy=no-user-gesture-required",
      [&](Result<ComPtr<wv2::ICoreWebView2Environment>> result) {
        called = true;
        if (result) {
          environment = *result;
        } else if (error != nullptr) {
          *error = result.error();
        }
      });
  if (!started) {
    if (error != nullptr) *error = started.error();
    return environment;
  }
  pump_until([&] { return called; });
  return environment;
}

// The controller and web view of a message-only parent (the Wine tests run without a display).
struct Created {
  HWND parent = nullptr;
  // Holds until the handler runs, so a callback that did not come cannot pass for S_OK.
  HRESULT result = E_PENDING;
  ComPtr<wv2::ICoreWebView2Controller> controller;
  ComPtr<wv2::ICoreWebView2> webview;
};

// Starts the creation, waits for the completion handler and fetches the web view. After a failure
// `controller` and `webview` stay empty and `result` has the HRESULT, so callers check these
// before use. The parent window is the caller's to destroy.
Created create_controller(wv2::ICoreWebView2Environment* environment) {
  Created created;
  created.parent = CreateWindowExW(0, L"STATIC", L"Quillora", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   nullptr, nullptr);
  bool called = false;
  auto done = ControllerCreated::make(
      wv2::kIidControllerCompletedHandler,
      [&](HRESULT result, wv2::ICoreWebView2Controller* controller) {
        called = true;
        created.result = result;
        // COM lends the pointer for the length of the call, so `created` needs a reference of its
        // own. The pointer is null when the creation failed.
        created.controller = ComPtr<wv2::ICoreWebView2Controller>::share(controller);
        return S_OK;
      });
  EXPECT_EQ(environment->CreateCoreWebView2Controller(created.parent, done.get()), S_OK);
  pump_until([&] { return called; });
  if (created.controller) created.controller->get_CoreWebView2(created.webview.put());
  return created;
}

bool has_line(const std::string& record, const std::string& text) {
  return record.find(text) != std::string::npos;
}

// With no scenario file the page has no steps, so the navigation leads straight to "scenario_done"
// with 0 steps. The test makes calls a program makes at its start and then looks for them in the
// record with their arguments. The key is "absent" because no document script was added.
TEST(StandinRuntime, RecordsTheEnvironmentItWasAskedForAndPlaysAnEmptyPage) {
  RuntimeFolder folder("empty", "");
  auto environment = start_environment(folder);
  ASSERT_TRUE(environment);
  Created created = create_controller(environment.get());
  ASSERT_EQ(created.result, S_OK);
  ASSERT_TRUE(created.webview);
  ComPtr<wv2::ICoreWebView2Settings> settings;
  ASSERT_EQ(created.webview->get_Settings(settings.put()), S_OK);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_AreDevToolsEnabled(FALSE);
  created.controller->put_Bounds(RECT{0, 0, 800, 600});
  ASSERT_EQ(created.webview->Navigate(L"https://quillora.app/?utm_term=x"), S_OK);
  pump_until([&] { return has_line(folder.record(), "\"event\":\"scenario_done\""); });
  created.controller->Close();

  const std::string record = folder.record();
  // Each fragment is looked for by itself, so their order is not checked. Four backslashes in the
  // literal are two in the record, which is JSON's form of one backslash in the path.
  for (const char* line : {
           "\"call\":\"CreateWebViewEnvironmentWithOptionsInternal\",\"args\":{\"reuseBrowser\":1,"
           "\"runtimeType\":1,\"userDataFolder\":\"C:\\\\users\\\\Zoë\\\\AppData\\\\Local\\\\"
           "com.build-test-kelo.app\"",
           "\"AdditionalBrowserArguments\":\"--autoplay-policy=no-user-gesture-required\"",
           "\"event\":\"controller_parent\",\"title\":\"Quillora\"",
           "\"call\":\"ICoreWebView2Settings.put_IsStatusBarEnabled\",\"args\":{"
           "\"isStatusBarEnabled\":0}",
           "\"call\":\"ICoreWebView2Settings.put_AreDevToolsEnabled\",\"args\":{"
           "\"areDevToolsEnabled\":0}",
           "\"call\":\"ICoreWebView2Controller.put_Bounds\",\"args\":{\"bounds\":[0,0,800,600]}",
           "\"call\":\"ICoreWebView2.Navigate\",\"args\":{\"uri\":\"https://quillora.app/"
           "?utm_term=x\"}",
           "\"event\":\"scenario_done\",\"steps\":0,\"key\":\"absent\"",
           "\"call\":\"ICoreWebView2Controller.Close\"",
       }) {
    EXPECT_TRUE(has_line(record, line)) << "missing " << line << "\nin\n" << record;
  }
  DestroyWindow(created.parent);
}

// Runs one failing scenario per row. `failed_step` says how far a row gets: an "environment" row
// ends without an environment, the "controller" row without a controller, and the "script" row has
// both but sees one of three scripts refused.
TEST(StandinRuntime, FailsWhereTheScenarioSays) {
  struct Case {
    const char* name;
    const char* scenario;
    const char* failed_step;  // environment, controller or script
    const char* error;        // the program's error, which ends with the HRESULT
  };
  // The environment rows cover three sources of failure: the completion handler, the entry point's
  // own return value and a step of no known kind. The program has to report each with the same
  // opening words and the HRESULT at the end.
  const Case cases[] = {
      {"fail-env", R"({"fail":{"environment":"0x80004005"}})", "environment", "(0x80004005)"},
      {"fail-call", R"({"fail":{"environment_call":"0x80070002"}})", "environment", "(0x80070002)"},
      {"fail-controller", R"({"fail":{"controller":"0x80070005"}})", "controller", ""},
      {"fail-script", R"({"fail":{"document_script":2,"document_script_result":"0x80070057"}})",
       "script", ""},
      {"bad-scenario", R"({"steps":[{"neither":1}]})", "environment", "(0x80070057)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RuntimeFolder folder(c.name, c.scenario);
    std::string error;
    auto environment = start_environment(folder, &error);
    if (std::string(c.failed_step) == "environment") {
      EXPECT_FALSE(environment);
      const std::string prefix = "the WebView2 environment could not be created: ";
      const std::string hresult = c.error;
      EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
      // The lengths are compared first because the subtraction would wrap around for a text
      // shorter than the HRESULT.
      EXPECT_TRUE(error.size() >= hresult.size() &&
                  error.compare(error.size() - hresult.size(), hresult.size(), hresult) == 0)
          << error;
      continue;
    }
    ASSERT_TRUE(environment);
    Created created = create_controller(environment.get());
    if (std::string(c.failed_step) == "controller") {
      EXPECT_EQ(created.result, static_cast<HRESULT>(0x80070005));
      EXPECT_FALSE(created.controller);
      continue;
    }
    ASSERT_TRUE(created.webview);
    std::vector<HRESULT> results;
    for (const wchar_t* script : {L"first();", L"second();", L"third();"}) {
      auto added = ScriptAdded::make(wv2::kIidAddScriptCompletedHandler, [&](HRESULT r, LPCWSTR) {
        results.push_back(r);
        return S_OK;
      });
      created.webview->AddScriptToExecuteOnDocumentCreated(script, added.get());
    }
    pump_until([&] { return results.size() == 3; });
    // The answers come in the order of the calls, and a refused script does not stop the one after
    // it.
    EXPECT_EQ(results, (std::vector<HRESULT>{S_OK, static_cast<HRESULT>(0x80070057), S_OK}));
    created.controller->Close();
    DestroyWindow(created.parent);
  }
}

// A page of requests: one the program answers through a deferral (with the key the page read
// from the document script), one it completes without an answer, and three that the old
// filter call does not cover: another address, a cross-origin frame's and a service worker's.
// The record says which were answered and which went on to the network.
TEST(StandinRuntime, PlaysRequestsAndRecordsTheAnswers) {
  RuntimeFolder folder("requests", R"({"steps":[
    {"request":{"name":"answered","uri":"http://ipc.localhost/greet",
                "headers":[["Quillora-Invoke-Key","{key}"],["Origin","https://quillora.app"]],
                "body":"{\"name\":\"Ada\"}"}},
    {"request":{"name":"let-go","uri":"http://ipc.localhost/other"}},
    {"request":{"name":"unfiltered","uri":"https://elsewhere.example/"}},
    {"request":{"name":"cross-origin-frame","uri":"http://ipc.localhost/greet",
                "frame":"cross-origin"}},
    {"request":{"name":"service-worker","uri":"http://ipc.localhost/greet",
                "source":"service-worker"}}]})");
  auto environment = start_environment(folder);
  ASSERT_TRUE(environment);
  Created created = create_controller(environment.get());
  ASSERT_TRUE(created.webview);

  std::vector<std::string> seen;
  auto handler = ResourceRequested::make(
      wv2::kIidWebResourceRequestedEventHandler,
      [&](wv2::ICoreWebView2*, wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
        ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
        args->get_Request(request.put());
        LPWSTR uri = nullptr;
        request->get_Uri(&uri);
        ComPtr<wv2::ICoreWebView2HttpRequestHeaders> headers;
        request->get_Headers(headers.put());
        LPWSTR key = nullptr;
        // Looked up in lower case while the scenario writes "Quillora-Invoke-Key", as header names
        // do not depend on case. A request without the header gives an empty key.
        std::string key_text =
            SUCCEEDED(headers->GetHeader(L"quillora-invoke-key", &key)) ? take_string(key) : "";
        // The space is added even without a key, so "let-go" appears as its address with a
        // trailing space.
        seen.push_back(take_string(uri) + " " + key_text);
        ComPtr<wv2::ICoreWebView2Deferral> deferral;
        args->GetDeferral(deferral.put());
        // The key with its JSON escapes resolved. The other request that gets here has no key,
        // completes without a response and is recorded as "network".
        if (key_text == "k<y\"1") {
          ComPtr<wv2::ICoreWebView2WebResourceResponse> response;
          environment->CreateWebResourceResponse(
              nullptr, 200, L"OK", L"Content-Type: application/json\nA: b", response.put());
          args->put_Response(response.get());
        }
        deferral->Complete();
        return S_OK;
      });
  wv2::EventRegistrationToken token{};
  created.webview->add_WebResourceRequested(handler.get(), &token);
  // This call names no source kinds, so it covers documents in the main frame and in same-origin
  // frames. The cross-origin frame and the service worker ask for a matching address and are still
  // passed by.
  created.webview->AddWebResourceRequestedFilter(L"http://ipc.localhost/*",
                                                 wv2::kWebResourceContextAll);
  // The key as the bridge's configuration carries it: a JSON string with escapes.
  auto added =
      ScriptAdded::make(wv2::kIidAddScriptCompletedHandler, [](HRESULT, LPCWSTR) { return S_OK; });
  created.webview->AddScriptToExecuteOnDocumentCreated(
      L"(function(c){})({\"key\":\"k\\u003cy\\\"1\",\"global\":\"__QUILLORA_BRIDGE__\"});",
      added.get());
  created.webview->Navigate(L"https://quillora.app/");
  pump_until([&] { return has_line(folder.record(), "\"event\":\"scenario_done\""); });

  EXPECT_EQ(seen, (std::vector<std::string>{"http://ipc.localhost/greet k<y\"1",
                                            "http://ipc.localhost/other "}));
  const std::string record = folder.record();
  for (const char* line : {
           "\"event\":\"answer\",\"request\":\"answered\",\"status\":200,\"reason\":\"OK\","
           "\"headers\":[[\"Content-Type\",\"application/json\"],[\"A\",\"b\"]],\"body\":\"\"",
           "\"event\":\"network\",\"request\":\"let-go\"",
           "\"event\":\"network\",\"request\":\"unfiltered\",\"uri\":\"https://elsewhere.example/"
           "\"",
           "\"event\":\"network\",\"request\":\"cross-origin-frame\"",
           "\"event\":\"network\",\"request\":\"service-worker\"",
           "\"event\":\"scenario_done\",\"steps\":5,\"key\":\"present\"",
       }) {
    EXPECT_TRUE(has_line(record, line)) << "missing " << line << "\nin\n" << record;
  }
  created.controller->Close();
  DestroyWindow(created.parent);
}

// What a real runtime would refuse is recorded as a fault, which fails a Wine run's checks: a
// handler that does not answer for its interface (a wrong IID in the program's declarations),
// a second Complete of one deferral, and a call from a thread other than the environment's.
TEST(StandinRuntime, RecordsAsFaultsWhatARealRuntimeWouldRefuse) {
  RuntimeFolder folder("faults", R"({"steps":[
    {"request":{"name":"twice","uri":"http://ipc.localhost/greet"}}]})");
  auto environment = start_environment(folder);
  ASSERT_TRUE(environment);
  Created created = create_controller(environment.get());
  ASSERT_TRUE(created.webview);
  // There is no fault up to here, so the ones found later come from the misuse below and not from
  // the ordinary start.
  const std::string clean = folder.record();
  EXPECT_FALSE(has_line(clean, "\"event\":\"fault\"")) << clean;

  wv2::EventRegistrationToken token{};
  // A handler made with another interface's IID.
  auto mislabelled = ResourceRequested::make(
      wv2::kIidContentLoadingEventHandler,
      [](wv2::ICoreWebView2*, wv2::ICoreWebView2WebResourceRequestedEventArgs*) { return S_OK; });
  // The wrong IID is noticed when the handler is registered, and a refused handler is not kept.
  EXPECT_EQ(created.webview->add_WebResourceRequested(mislabelled.get(), &token), E_NOINTERFACE);

  auto handler = ResourceRequested::make(
      wv2::kIidWebResourceRequestedEventHandler,
      [&](wv2::ICoreWebView2*, wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
        ComPtr<wv2::ICoreWebView2Deferral> deferral;
        args->GetDeferral(deferral.put());
        // Both calls are made inside the event handler: the first finishes the request, the second
        // must fail and leave a fault named after the step.
        EXPECT_EQ(deferral->Complete(), S_OK);
        EXPECT_NE(deferral->Complete(), S_OK);
        return S_OK;
      });
  ASSERT_EQ(created.webview->add_WebResourceRequested(handler.get(), &token), S_OK);
  created.webview->AddWebResourceRequestedFilter(L"http://ipc.localhost/*",
                                                 wv2::kWebResourceContextAll);
  created.webview->Navigate(L"https://quillora.app/");
  pump_until([&] { return has_line(folder.record(), "\"event\":\"scenario_done\""); });

  ComPtr<wv2::ICoreWebView2Settings> settings;
  ASSERT_EQ(created.webview->get_Settings(settings.put()), S_OK);
  // The call comes from another thread on purpose. join() ends it before the record is read, so
  // its line is there by then.
  std::thread worker([&] { settings->put_IsStatusBarEnabled(FALSE); });
  worker.join();

  const std::string record = folder.record();
  for (const char* line : {
           "\"fault\":\"the handler does not answer for "
           "ICoreWebView2WebResourceRequestedEventHandler\"",
           "\"fault\":\"a deferral completed twice\",\"object\":\"deferral:twice\"",
           "\"fault\":\"called from another thread than the environment's\",\"object\":"
           "\"settings\",\"during\":\"ICoreWebView2Settings.put_IsStatusBarEnabled\"",
       }) {
    EXPECT_TRUE(has_line(record, line)) << "missing " << line << "\nin\n" << record;
  }
  created.controller->Close();
  DestroyWindow(created.parent);
}

}  // namespace
}  // namespace quillora::shell::win
