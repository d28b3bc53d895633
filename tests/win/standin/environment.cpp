// The runtime's entry point and its environment.
#include <windows.h>
// windows.h first: the COM headers rely on its types.
#include <objbase.h>

#include "resources.h"
#include "runtime.h"
#include "tasks.h"

namespace standin {
namespace {

// The SDK release the stand-in takes the part of (interfaces.json).
constexpr wchar_t kBrowserVersion[] = L"144.0.3719.77";

// What the runtime reads from the program's options object: each text as the object gives
// it (null stays null) and the single sign-on flag.
void record_options(IUnknown* options) {
  CallArgs read;
  wv2::ICoreWebView2EnvironmentOptions* typed = nullptr;
  HRESULT found = options != nullptr
                      ? options->QueryInterface(wv2::kIid_ICoreWebView2EnvironmentOptions,
                                                reinterpret_cast<void**>(&typed))
                      : E_POINTER;
  read.add_utf8("query", hresult_text(found));
  if (SUCCEEDED(found) && typed != nullptr) {
    auto text =
        [&](const char* name,
            HRESULT (STDMETHODCALLTYPE wv2::ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
          LPWSTR value = nullptr;
          HRESULT result = (typed->*get)(&value);
          if (FAILED(result)) {
            read.add_utf8(name, "failed " + hresult_text(result));
          } else {
            read.add_text(name, value);
          }
          CoTaskMemFree(value);
        };
    text("AdditionalBrowserArguments",
         &wv2::ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
    text("Language", &wv2::ICoreWebView2EnvironmentOptions::get_Language);
    text("TargetCompatibleBrowserVersion",
         &wv2::ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
    BOOL single_sign_on = FALSE;
    if (SUCCEEDED(typed->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on))) {
      read.add_number("AllowSingleSignOnUsingOSPrimaryAccount", single_sign_on);
    }
    typed->Release();
  }
  record_event("options", read);
}

}  // namespace

Environment::Environment(std::shared_ptr<const Scenario> scenario)
    : Object("environment"), scenario_(std::move(scenario)) {}

HRESULT Environment::do_CreateCoreWebView2Controller(
    HWND parent, wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
  if (done == nullptr) return E_POINTER;
  if (!answers_for(done, wv2::kIid_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                   "ICoreWebView2Environment.CreateCoreWebView2Controller")) {
    return E_NOINTERFACE;
  }
  wchar_t title[256] = L"";
  GetWindowTextW(parent, title, 256);
  CallArgs window;
  window.add_text("title", title);
  window.add_number("is_window", IsWindow(parent) ? 1 : 0);
  record_event("controller_parent", window);

  Ref<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(done);
  auto scenario = scenario_;
  const ULONGLONG due = GetTickCount64() + scenario->fail.controller_delay_ms;
  post_when(due, [handler, parent, scenario] {
    if (scenario->fail.controller) {
      CallArgs told;
      told.add_utf8("result", hresult_text(*scenario->fail.controller));
      record_event("fail_controller", told);
      handler->Invoke(*scenario->fail.controller, nullptr);
      return;
    }
    auto webview = make_object<WebView>(scenario);
    webview->set_parent(parent);
    auto controller = make_object<Controller>(parent, webview);
    handler->Invoke(S_OK, controller.get());
  });
  return S_OK;
}

HRESULT Environment::do_CreateWebResourceResponse(
    IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
    wv2::ICoreWebView2WebResourceResponse** response) {
  if (response == nullptr) return E_POINTER;
  auto made = make_object<Response>(read_stream(content), status, reason != nullptr ? reason : L"",
                                    headers != nullptr ? headers : L"");
  *response = made.share();
  return S_OK;
}

HRESULT Environment::do_get_BrowserVersionString(LPWSTR* version) {
  return copy_out(kBrowserVersion, version);
}

}  // namespace standin

// The runtime library's entry point, which the loader calls with the profile folder, the
// options object and the completion handler. `reuse_browser` asks for a browser process
// already running for the profile; `runtime_type` is 0 for an installed runtime and 1 for a
// fixed-version folder.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool reuse_browser, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    standin::wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  using namespace standin;
  take_ownership_thread();
  CallArgs args;
  args.add_number("reuseBrowser", reuse_browser ? 1 : 0);
  args.add_number("runtimeType", runtime_type);
  args.add_text("userDataFolder", user_data_folder);
  args.add_pointer("options", options);
  args.add_pointer("handler", done);
  record_call("runtime", "CreateWebViewEnvironmentWithOptionsInternal", args);
  if (done == nullptr) return E_POINTER;
  if (!answers_for(done, wv2::kIid_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                   "CreateWebViewEnvironmentWithOptionsInternal")) {
    return E_NOINTERFACE;
  }
  record_options(options);

  LoadedScenario loaded = load_scenario(runtime_folder());
  if (!loaded.error.empty()) {
    CallArgs error;
    error.add_utf8("message", loaded.error);
    record_event("scenario_error", error);
    return E_INVALIDARG;
  }
  // The page is played by the first environment; one created again (after its browser
  // process "exited") shows the empty page, or fails where the scenario says.
  static int environments = 0;
  const bool again = ++environments > 1;
  if (again) {
    loaded.scenario.steps.clear();
    loaded.scenario.fail.environment = loaded.scenario.fail.environment_again;
  }
  auto scenario = std::make_shared<const Scenario>(std::move(loaded.scenario));
  if (scenario->fail.environment_call) {
    CallArgs told;
    told.add_utf8("result", hresult_text(*scenario->fail.environment_call));
    record_event("fail_environment_call", told);
    return *scenario->fail.environment_call;
  }
  Ref<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(done);
  post_task([handler, scenario] {
    if (scenario->fail.environment) {
      CallArgs told;
      told.add_utf8("result", hresult_text(*scenario->fail.environment));
      record_event("fail_environment", told);
      handler->Invoke(*scenario->fail.environment, nullptr);
      return;
    }
    auto environment = make_object<Environment>(scenario);
    handler->Invoke(S_OK, environment.get());
  });
  return S_OK;
}
