/*
 * Runs one web view as a chain of asynchronous steps: environment, controller, settings, event
 * handlers, document scripts, then the first navigation. The host's callbacks hold only a weak
 * pointer to it and return early once `closed_` is set, so a late completion cannot revive a
 * closed host. Errors found inside the chain end in fail(), which closes the host before it tells
 * the window. When the browser process is lost, recreate() drops the COM objects and sends the
 * same host and page through the chain again.
 */
#include "shell/win/webview_win.h"

#include "shell/win/request_filter_win.h"
#include "shell/win/scheme_win.h"

namespace quillora::shell::win {
namespace {

using ScriptAdded = Callback<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             HRESULT, LPCWSTR>;
using ScriptRan = Callback<wv2::ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using ControllerCreated = Callback<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                   HRESULT, wv2::ICoreWebView2Controller*>;
using MessageReceived =
    Callback<wv2::ICoreWebView2WebMessageReceivedEventHandler, wv2::ICoreWebView2*,
             wv2::ICoreWebView2WebMessageReceivedEventArgs*>;
using ResourceRequested =
    Callback<wv2::ICoreWebView2WebResourceRequestedEventHandler, wv2::ICoreWebView2*,
             wv2::ICoreWebView2WebResourceRequestedEventArgs*>;
using ProcessFailed = Callback<wv2::ICoreWebView2ProcessFailedEventHandler, wv2::ICoreWebView2*,
                               wv2::ICoreWebView2ProcessFailedEventArgs*>;
using ContentLoading =
    Callback<wv2::ICoreWebView2ContentLoadingEventHandler, wv2::ICoreWebView2*, IUnknown*>;

}  // namespace

// A script that comes before attach() or after detach() is dropped without a report, as there is
// no view to run it.
void WinPage::evaluate_script(const std::string& script) {
  if (!webview_) return;
  // The result is not needed; the runtime still wants somewhere to send it.
  auto ignore = ScriptRan::make(wv2::kIidExecuteScriptCompletedHandler,
                                [](HRESULT, LPCWSTR) { return S_OK; });
  webview_->ExecuteScript(platform::to_utf16(script).c_str(), ignore.get());
}

// `events` is kept as a plain pointer, so its owner has to outlive the host or close it first; the
// callbacks test `closed_` before they follow it.
WebViewHost::WebViewHost(WebViewSetup setup, std::shared_ptr<WinPage> page, WindowEvents* events,
                         Hooks hooks)
    : setup_(std::move(setup)), page_(std::move(page)), events_(events), hooks_(std::move(hooks)) {}

WebViewHost::~WebViewHost() { close(); }

// The host must already be owned by a shared_ptr: otherwise weak_from_this() is empty and the
// completion finds nobody to continue with. The returned error covers only a failure to begin;
// what goes wrong later is reported through the hooks.
Result<void> WebViewHost::start(const RuntimeLocation& runtime) {
  // Kept so that recreate() can start from the same runtime.
  runtime_ = runtime;
  std::weak_ptr<WebViewHost> weak = weak_from_this();
  return create_environment(runtime, setup_.profile_folder, setup_.engine_flags,
                            [weak](Result<ComPtr<wv2::ICoreWebView2Environment>> environment) {
                              if (auto self = weak.lock())
                                self->on_environment(std::move(environment));
                            });
}

void WebViewHost::on_environment(Result<ComPtr<wv2::ICoreWebView2Environment>> environment) {
  if (closed_) return;
  if (!environment) return fail(environment.error());
  environment_ = std::move(*environment);
  std::weak_ptr<WebViewHost> weak = weak_from_this();
  auto done =
      ControllerCreated::make(wv2::kIidControllerCompletedHandler,
                              [weak](HRESULT result, wv2::ICoreWebView2Controller* controller) {
                                if (auto self = weak.lock())
                                  self->on_controller(result, controller);
                                return S_OK;
                              });
  // Success here means only that the request was accepted. The controller, or the reason there is
  // none, arrives in on_controller().
  HRESULT started = environment_->CreateCoreWebView2Controller(setup_.parent, done.get());
  if (FAILED(started)) {
    fail("the WebView2 controller could not be created: " + describe_hresult(started));
  }
}

void WebViewHost::on_controller(HRESULT result, wv2::ICoreWebView2Controller* controller) {
  // The host was closed while the controller was being made. close() had no controller to close at
  // that time, so this one is closed here or it would be left running.
  if (closed_) {
    if (controller != nullptr) controller->Close();
    return;
  }
  // A success code with a null controller is described as E_POINTER, so that the message does not
  // explain a failure with a success code.
  if (FAILED(result) || controller == nullptr) {
    return fail("the WebView2 controller could not be created: " +
                describe_hresult(FAILED(result) ? result : E_POINTER));
  }
  // The argument is lent for the length of the callback; the host needs a reference of its own to
  // go on using it.
  controller_ = ComPtr<wv2::ICoreWebView2Controller>::share(controller);
  if (FAILED(controller_->get_CoreWebView2(webview_.put())) || !webview_) {
    return fail("the WebView2 controller has no web view");
  }
  // attach() also marks the page alive again, which matters after recreate() has detached it.
  page_->attach(webview_);
  apply_settings();
  // The handlers go in before the first navigation, so the messages and requests of the start page
  // already reach them.
  if (auto hooked = hook_events(); !hooked) return fail(hooked.error());

  // A WM_SIZE that came before the controller existed could not resize it, and a recreated
  // controller knows nothing of earlier sizes; the area is therefore measured afresh.
  RECT client{};
  GetClientRect(setup_.parent, &client);
  fit(client);
  controller_->put_IsVisible(TRUE);
  add_scripts_then_navigate();
}

void WebViewHost::apply_settings() {
  // In this order; a setting the installed runtime does not offer is skipped.
  ComPtr<wv2::ICoreWebView2Settings> settings;
  if (SUCCEEDED(webview_->get_Settings(settings.put())) && settings) {
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(TRUE);
    settings->put_IsZoomControlEnabled(setup_.zoom_keys ? TRUE : FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    // Pinch zoom is a separate setting on a newer interface, so it has to follow `zoom_keys`
    // explicitly. The query gives an empty pointer where the interface is not offered.
    if (auto pinch = settings.query<wv2::ICoreWebView2Settings5>(wv2::kIidSettings5)) {
      pinch->put_IsPinchZoomEnabled(setup_.zoom_keys ? TRUE : FALSE);
    }
    if (auto swipe = settings.query<wv2::ICoreWebView2Settings6>(wv2::kIidSettings6)) {
      swipe->put_IsSwipeNavigationEnabled(FALSE);
    }
    // Lets the page mark areas that behave like a title bar, for instance to drag a window that
    // has none.
    if (auto regions = settings.query<wv2::ICoreWebView2Settings9>(wv2::kIidSettings9)) {
      regions->put_IsNonClientRegionSupportEnabled(TRUE);
    }
  }
  // Files dropped from outside go to the window's own drop target, never to the page.
  if (setup_.native_drops) {
    if (auto drops = controller_.query<wv2::ICoreWebView2Controller4>(wv2::kIidController4)) {
      drops->put_AllowExternalDrop(FALSE);
    }
  }
}

Result<void> WebViewHost::hook_events() {
  std::weak_ptr<WebViewHost> weak = weak_from_this();
  // Each registration overwrites the same token. No handler is removed on its own; they stay for
  // as long as the web view does.
  wv2::EventRegistrationToken token{};

  auto message = MessageReceived::make(
      wv2::kIidWebMessageReceivedEventHandler,
      [weak](wv2::ICoreWebView2*, wv2::ICoreWebView2WebMessageReceivedEventArgs* args) {
        auto self = weak.lock();
        if (!self || self->closed_ || !self->events_->message) return S_OK;
        // Only strings travel this channel; anything else is not a bridge message.
        LPWSTR text = nullptr;
        if (FAILED(args->TryGetWebMessageAsString(&text)) || text == nullptr) return S_OK;
        std::string body = take_string(text);
        // The address of the document that posted the message (not the view's navigation
        // target); the bridge checks it against the sender's own address in the message.
        LPWSTR source = nullptr;
        std::string document = SUCCEEDED(args->get_Source(&source)) ? take_string(source) : "";
        self->events_->message(self->page_, body, document, nullptr);
        return S_OK;
      });
  if (HRESULT hr = webview_->add_WebMessageReceived(message.get(), &token); FAILED(hr)) {
    return make_error("the web view's message channel is unavailable: " + describe_hresult(hr));
  }

  auto resource = ResourceRequested::make(
      wv2::kIidWebResourceRequestedEventHandler,
      [weak](wv2::ICoreWebView2*, wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
        auto self = weak.lock();
        if (!self || self->closed_) return S_OK;
        forward_scheme_request(self, self->page_, *self->events_, args);
        return S_OK;
      });
  if (HRESULT hr = webview_->add_WebResourceRequested(resource.get(), &token); FAILED(hr)) {
    return make_error("the web view's request interception is unavailable: " +
                      describe_hresult(hr));
  }
  // The runtime raises the request event only for addresses that match a filter; without this call
  // the handler above would not run.
  if (HRESULT hr = add_request_filter(webview_.get(), kBridgeRequestFilter); FAILED(hr)) {
    return make_error("the bridge's address cannot be intercepted: " + describe_hresult(hr));
  }

  // A new document replaces the old one: replies to the old one's requests go nowhere.
  auto on_loading = [weak](wv2::ICoreWebView2*, IUnknown*) {
    auto self = weak.lock();
    if (!self || self->closed_) return S_OK;
    // The number goes up before the hook runs, so code that asks document() from within the hook
    // already gets the new one.
    self->page_->document_replaced();
    if (self->hooks_.document_changed) self->hooks_.document_changed();
    return S_OK;
  };
  auto loading = ContentLoading::make(wv2::kIidContentLoadingEventHandler, on_loading);
  webview_->add_ContentLoading(loading.get(), &token);

  auto process_failed = ProcessFailed::make(
      wv2::kIidProcessFailedEventHandler,
      [weak](wv2::ICoreWebView2*, wv2::ICoreWebView2ProcessFailedEventArgs* args) {
        auto self = weak.lock();
        wv2::ProcessFailedKind kind{};
        if (!self || self->closed_ || args == nullptr ||
            FAILED(args->get_ProcessFailedKind(&kind))) {
          return S_OK;
        }
        self->on_process_failed(kind);
        return S_OK;
      });
  webview_->add_ProcessFailed(process_failed.get(), &token);
  return {};
}

// Chooses the smallest repair that brings the page back: a reload keeps the web view with its
// handlers and scripts, while a lost browser process needs the whole chain again.
void WebViewHost::on_process_failed(wv2::ProcessFailedKind kind) {
  switch (kind) {
    case wv2::kRenderProcessExited:
    case wv2::kRenderProcessUnresponsive:
      // The page is gone or frozen; the browser is fine: the page is loaded again, once for
      // each failure the runtime reports.
      webview_->Reload();
      return;
    case wv2::kBrowserProcessExited: {
      // Every object of this web view belonged to the process that ended. It is created
      // again outside the runtime's callback, which must not see its web view closed.
      std::weak_ptr<WebViewHost> weak = weak_from_this();
      // The host may be closed or released before a posted task runs; the weak pointer and the
      // check in recreate() cover both cases.
      auto again = [weak] {
        if (auto self = weak.lock()) self->recreate();
      };
      if (setup_.ui.post) {
        setup_.ui.post(std::move(again));
      } else {
        again();
      }
      return;
    }
  }
  // Frames and helper processes: the runtime recovers from those by itself.
}

// `closed_` stays false throughout, because the host itself lives on. `recreating_` is set first
// and cleared only when the navigation has been accepted, so a failure anywhere in between goes to
// `lost` instead of `failed`.
void WebViewHost::recreate() {
  if (closed_) return;
  recreating_ = true;
  // Requests of the old page are gone with its browser process.
  parked_.clear();
  page_->detach();
  if (controller_) controller_->Close();
  webview_.reset();
  controller_.reset();
  environment_.reset();
  // Only an immediate error comes back here; later ones call fail() from their own callbacks.
  if (auto started = start(runtime_); !started) fail(started.error());
}

// The completions share one counter. With three scripts it goes 3, 2, 1, 0 and the third
// completion navigates; with no scripts there is no completion to wait for, so the navigation
// starts at once.
void WebViewHost::add_scripts_then_navigate() {
  // The scripts are registered asynchronously; the first navigation waits until every one is
  // in place, so the start page already gets them all.
  auto remaining = std::make_shared<std::size_t>(setup_.document_scripts.size());
  std::weak_ptr<WebViewHost> weak = weak_from_this();
  auto navigate = [weak] {
    auto self = weak.lock();
    if (!self || self->closed_) return;
    HRESULT hr = self->webview_->Navigate(platform::to_utf16(self->setup_.start_address).c_str());
    if (FAILED(hr))
      return self->fail("the start address cannot be loaded: " + describe_hresult(hr));
    if (self->setup_.focused) self->focus();
    // The new web view is in use from here on, so later failures count as ordinary ones again.
    self->recreating_ = false;
    if (self->hooks_.ready) self->hooks_.ready();
  };
  if (*remaining == 0) return navigate();
  for (const auto& script : setup_.document_scripts) {
    if (closed_) return;  // a completion reported a failure already
    auto added = ScriptAdded::make(
        wv2::kIidAddScriptCompletedHandler, [weak, remaining, navigate](HRESULT result, LPCWSTR) {
          auto self = weak.lock();
          if (!self || self->closed_) return S_OK;
          if (FAILED(result)) {
            // fail() closes the host, so completions still on their way return at the check above:
            // there is no second report and no navigation.
            self->fail("a document script could not be added: " + describe_hresult(result));
          } else if (--*remaining == 0) {
            navigate();
          }
          return S_OK;
        });
    HRESULT hr = webview_->AddScriptToExecuteOnDocumentCreated(platform::to_utf16(script).c_str(),
                                                               added.get());
    if (FAILED(hr)) return fail("a document script could not be added: " + describe_hresult(hr));
  }
}

// The rectangle is remembered even without a controller, since the window answers its web view
// position and size from it.
void WebViewHost::fit(const RECT& client) {
  bounds_ = client;
  if (controller_) controller_->put_Bounds(client);
}

// The runtime does not notice by itself that the parent moved, and needs to know to place its own
// popups.
void WebViewHost::parent_moved() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebViewHost::focus() {
  if (controller_) controller_->MoveFocus(wv2::kMoveFocusProgrammatic);
}

// Parked requests are let go by close() and recreate(); one that arrives after closing is not kept
// at all.
void WebViewHost::park(std::shared_ptr<ParkedRequest> request) {
  if (closed_) return;
  parked_.park(std::move(request));
}

// Reports at most one failure for a host, since the first one closes it. The hook is chosen and
// copied before close() and called last, so it finds the host already shut down and touches no
// member on the way.
void WebViewHost::fail(const std::string& error) {
  if (closed_) return;
  auto failed = recreating_ ? hooks_.lost : hooks_.failed;
  close();
  if (failed) failed(error);
}

void WebViewHost::close() {
  if (closed_) return;
  // Set before anything is released, so that a callback raised while the controller closes returns
  // early and a nested close() does nothing.
  closed_ = true;
  page_->detach();
  parked_.clear();
  // The controller has to be closed explicitly, and before the references go; dropping them alone
  // does not promise to end the web view.
  if (controller_) controller_->Close();
  webview_.reset();
  controller_.reset();
  environment_.reset();
}

}  // namespace quillora::shell::win
