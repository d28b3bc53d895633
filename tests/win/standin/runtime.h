// The stand-in runtime's objects: the environment, the controller and its web view with
// their settings, and the objects of one intercepted request and one posted message. Each
// implements the newest interface of its chain in the interface table; every call is recorded
// (see record.h), and what a caller relies on is played: handlers are called back from the
// message loop, the page of scenario.json is delivered after the navigation.
// REQUIRES: the program's main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "object.h"
#include "scenario.h"

namespace standin {

class WebView;

class Environment final : public Object<wv2::ICoreWebView2Environment15Recorder> {
 public:
  explicit Environment(std::shared_ptr<const Scenario> scenario);

 protected:
  HRESULT do_CreateCoreWebView2Controller(
      HWND parent, wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override;
  HRESULT do_CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                       LPCWSTR headers,
                                       wv2::ICoreWebView2WebResourceResponse** response) override;
  HRESULT do_get_BrowserVersionString(LPWSTR* version) override;

 private:
  std::shared_ptr<const Scenario> scenario_;
};

class Settings final : public Object<wv2::ICoreWebView2Settings9Recorder> {
 public:
  Settings() : Object("settings") {}

 protected:
  // Every setting is taken; none is read back.
  HRESULT unhandled(const char* call) override;
};

class Controller final : public Object<wv2::ICoreWebView2Controller4Recorder> {
 public:
  Controller(HWND parent, Ref<WebView> webview);

 protected:
  HRESULT unhandled(const char* call) override;
  HRESULT do_get_IsVisible(BOOL* visible) override;
  HRESULT do_put_IsVisible(BOOL visible) override;
  HRESULT do_get_Bounds(RECT* bounds) override;
  HRESULT do_put_Bounds(RECT bounds) override;
  HRESULT do_get_ParentWindow(HWND* parent) override;
  HRESULT do_Close() override;
  HRESULT do_get_CoreWebView2(wv2::ICoreWebView2** webview) override;

 private:
  HWND parent_;
  Ref<WebView> webview_;
  RECT bounds_{};
  BOOL visible_ = FALSE;
  bool closed_ = false;
};

// The answer to one delivered request, as far as it got.
struct PendingRequest {
  std::string name;
  std::vector<std::pair<std::string, std::string>> capture;  // see Step
  bool awaited = true;
  bool deferred = false;
  bool completed = false;
  Ref<wv2::ICoreWebView2WebResourceResponse> response;
};

class WebView final : public Object<wv2::ICoreWebView2_28Recorder> {
 public:
  explicit WebView(std::shared_ptr<const Scenario> scenario);

  // The controller was closed: nothing more is delivered and the handlers are let go.
  void close();
  // The window the controller was made for, which window messages of the scenario go to.
  void set_parent(HWND parent) { parent_ = parent; }
  // A deferral of `request` was completed.
  void request_completed(const std::shared_ptr<PendingRequest>& request);

 protected:
  HRESULT unhandled(const char* call) override;
  HRESULT do_get_Settings(wv2::ICoreWebView2Settings** settings) override;
  HRESULT do_get_Source(LPWSTR* uri) override;
  HRESULT do_Navigate(LPCWSTR uri) override;
  HRESULT do_add_ContentLoading(wv2::ICoreWebView2ContentLoadingEventHandler* handler,
                                wv2::EventRegistrationToken* token) override;
  HRESULT do_add_WebMessageReceived(wv2::ICoreWebView2WebMessageReceivedEventHandler* handler,
                                    wv2::EventRegistrationToken* token) override;
  HRESULT do_add_WebResourceRequested(wv2::ICoreWebView2WebResourceRequestedEventHandler* handler,
                                      wv2::EventRegistrationToken* token) override;
  HRESULT do_AddWebResourceRequestedFilter(LPCWSTR uri,
                                           wv2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT do_AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, wv2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      wv2::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;
  HRESULT do_AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override;
  HRESULT do_ExecuteScript(LPCWSTR script,
                           wv2::ICoreWebView2ExecuteScriptCompletedHandler* done) override;
  HRESULT do_add_ProcessFailed(wv2::ICoreWebView2ProcessFailedEventHandler* handler,
                               wv2::EventRegistrationToken* token) override;
  HRESULT do_Reload() override;

 private:
  struct Filter {
    std::wstring uri;
    int context = 0;
    // Source kinds of the newer call; none for AddWebResourceRequestedFilter, which reaches
    // the main frame and its same-origin frames only.
    std::optional<unsigned> source_kinds;
  };

  long long next_token();
  void play_next();
  void deliver_request(const Step& step);
  void deliver_message(const Step& step);
  void fail_process(const Step& step);
  void wait_for_window(const std::string& step, const Step::AwaitWindow& awaited);
  void finish_if_done();
  bool filtered(const RequestStep& request) const;
  std::string with_key(const std::string& text) const;

  std::shared_ptr<const Scenario> scenario_;
  HWND parent_ = nullptr;
  Ref<Settings> settings_;
  std::wstring source_;
  std::vector<std::wstring> scripts_;
  std::vector<Filter> filters_;
  std::vector<Ref<wv2::ICoreWebView2ContentLoadingEventHandler>> loading_handlers_;
  std::vector<Ref<wv2::ICoreWebView2WebMessageReceivedEventHandler>> message_handlers_;
  std::vector<Ref<wv2::ICoreWebView2WebResourceRequestedEventHandler>> request_handlers_;
  std::vector<Ref<wv2::ICoreWebView2ProcessFailedEventHandler>> failure_handlers_;
  std::vector<std::shared_ptr<PendingRequest>> requests_;
  long long tokens_ = 0;
  bool navigated_ = false;
  bool closed_ = false;
  bool browser_gone_ = false;  // its browser process "exited": nothing more is played
  bool done_ = false;
  std::size_t next_step_ = 0;
  std::vector<std::pair<std::string, std::string>> variables_;  // "{name}" -> value
  std::string awaited_script_;       // the text a waiting "await_script" step looks for
  bool waiting_ = false;             // for the answer of the current step
  bool waiting_for_script_ = false;  // the current step is a message answered by a script
};

}  // namespace standin
