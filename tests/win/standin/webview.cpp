// The controller, the web view with its settings, and the page the web view plays.
#include "resources.h"
#include "runtime.h"
#include "tasks.h"
#include "theme_step.h"

#include <cstring>
#include <cwchar>
#include <nlohmann/json.hpp>

namespace standin {
namespace {

// COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS and the context of the bridge's fetch().
constexpr unsigned kSourceDocument = 1;
constexpr unsigned kSourceSharedWorker = 2;
constexpr unsigned kSourceServiceWorker = 4;
constexpr int kContextAll = 0;
constexpr int kContextFetch = 8;

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The method part of "<interface>.<method>".
const char* method_of(const char* call) {
  const char* dot = std::strrchr(call, '.');
  return dot != nullptr ? dot + 1 : call;
}

// `pattern` with "*" for any run of characters, as the filters of WebResourceRequested.
bool wildcard_match(const std::wstring& pattern, const std::wstring& text) {
  // Matches greedily and backs up to the last "*": `star` is its place in the pattern, `resume`
  // the text position where its run ends. On a mismatch the run grows by one character and the
  // rest of the pattern is tried again. For "a*c" and "abcc" the run starts empty at 1, grows past
  // "b", matches the first "c", has text left over, grows to 3 and matches the last "c".
  std::size_t p = 0, t = 0, star = std::wstring::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::wstring::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

unsigned source_bit(SourceKind kind) {
  switch (kind) {
    case SourceKind::kSharedWorker:
      return kSourceSharedWorker;
    case SourceKind::kServiceWorker:
      return kSourceServiceWorker;
    case SourceKind::kDocument:
      break;
  }
  return kSourceDocument;
}

// The invocation key in the bridge's document script, where its configuration has
// "key":"<key>" (a JSON string, possibly with \u escapes). Empty when no script has one.
std::string key_in_scripts(const std::vector<std::wstring>& scripts) {
  for (const auto& wide : scripts) {
    std::string script = to_utf8(wide);
    std::size_t at = script.find("\"key\":\"");
    if (at == std::string::npos) continue;
    std::string key;
    // The marker is 7 characters long, so `i` starts at the key's first character. A quote without
    // a backslash ends the key.
    for (std::size_t i = at + 7; i < script.size() && script[i] != '"'; ++i) {
      if (script[i] == '\\' && i + 1 < script.size()) {
        if (script[i + 1] == 'u' && i + 5 < script.size()) {
          key += static_cast<char>(std::stoi(script.substr(i + 2, 4), nullptr, 16));
          i += 5;
        } else {
          key += script[++i];
        }
      } else {
        key += script[i];
      }
    }
    return key;
  }
  return {};
}

// An add_<Event> call: the handler must answer for its interface, as a real runtime requires;
// then it is kept and the token names it.
template <typename Handler>
HRESULT keep_handler(std::vector<Ref<Handler>>& handlers, Handler* handler, REFIID iid,
                     std::string_view call, wv2::EventRegistrationToken* token, long long value) {
  // The caller has drawn `value` from next_token() before this check, so a refused handler uses up
  // a number and the next one gets another.
  if (handler == nullptr) return E_POINTER;
  if (!answers_for(handler, iid, call)) return E_NOINTERFACE;
  handlers.emplace_back(handler);
  if (token != nullptr) token->value = value;
  return S_OK;
}

}  // namespace

// Setters that get here are accepted without their value being kept, so a getter has nothing to
// give and answers E_NOTIMPL.
HRESULT Settings::unhandled(const char* call) {
  return starts_with(method_of(call), "put_") ? S_OK : E_NOTIMPL;
}

Controller::Controller(HWND parent, Ref<WebView> webview)
    : Object("controller"), parent_(parent), webview_(std::move(webview)) {}

// Setters, event subscriptions and the two named methods succeed without effect. Other calls that
// get here fail, so the program is not told that an out-parameter was filled.
HRESULT Controller::unhandled(const char* call) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  const char* method = method_of(call);
  return starts_with(method, "put_") || starts_with(method, "add_") ||
                 starts_with(method, "remove_") || std::strcmp(method, "MoveFocus") == 0 ||
                 std::strcmp(method, "NotifyParentWindowPositionChanged") == 0
             ? S_OK
             : E_NOTIMPL;
}

HRESULT Controller::do_get_IsVisible(BOOL* visible) {
  if (visible == nullptr) return E_POINTER;
  *visible = visible_;
  return S_OK;
}

HRESULT Controller::do_put_IsVisible(BOOL visible) {
  visible_ = visible;
  return S_OK;
}

HRESULT Controller::do_get_Bounds(RECT* bounds) {
  if (bounds == nullptr) return E_POINTER;
  *bounds = bounds_;
  return S_OK;
}

HRESULT Controller::do_put_Bounds(RECT bounds) {
  bounds_ = bounds;
  return S_OK;
}

HRESULT Controller::do_get_ParentWindow(HWND* parent) {
  if (parent == nullptr) return E_POINTER;
  *parent = parent_;
  return S_OK;
}

// Closing twice is allowed. The flag is set before the web view closes, and from then on the calls
// that reach unhandled() fail.
HRESULT Controller::do_Close() {
  if (closed_) return S_OK;
  closed_ = true;
  webview_->close();
  return S_OK;
}

HRESULT Controller::do_get_CoreWebView2(wv2::ICoreWebView2** webview) {
  if (webview == nullptr) return E_POINTER;
  *webview = webview_.share();
  return S_OK;
}

WebView::WebView(std::shared_ptr<const Scenario> scenario)
    : Object("webview"), scenario_(std::move(scenario)), settings_(make_object<Settings>()) {}

// One counter serves the events of the whole web view, so a token of one event does not coincide
// with that of another.
long long WebView::next_token() { return ++tokens_; }

HRESULT WebView::unhandled(const char* call) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // Events the page never raises here can still be subscribed to and settings made.
  const char* method = method_of(call);
  return starts_with(method, "add_") || starts_with(method, "remove_") ||
                 starts_with(method, "put_")
             ? S_OK
             : E_NOTIMPL;
}

HRESULT WebView::do_get_Settings(wv2::ICoreWebView2Settings** settings) {
  if (settings == nullptr) return E_POINTER;
  *settings = settings_.share();
  return S_OK;
}

HRESULT WebView::do_get_Source(LPWSTR* uri) { return copy_out(source_, uri); }

// The address is kept for each call, but the page plays for the first one. Nothing is played
// inside the call: ContentLoading and the steps come from a posted task, so the program can still
// add handlers, filters and scripts once Navigate has returned.
HRESULT WebView::do_Navigate(LPCWSTR uri) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (uri == nullptr) return E_INVALIDARG;
  source_ = uri;
  if (navigated_) return S_OK;  // the page is played once, for the first navigation
  navigated_ = true;
  // Keeps the web view alive until the task has run, even if the program lets go of it first. The
  // task checks closed_ because the web view may be closed in the meantime.
  Ref<WebView> self(this);
  post_task([self] {
    if (self->closed_) return;
    auto args = make_object<ContentLoadingArgs>();
    // Goes over a copy, because a handler may add another one or close the web view, which clears
    // the list being walked.
    for (const auto& handler : std::vector(self->loading_handlers_)) {
      handler->Invoke(self.get(), args.get());
    }
    record_event("content_loading", CallArgs{});
    self->play_next();
  });
  return S_OK;
}

HRESULT WebView::do_add_ContentLoading(wv2::ICoreWebView2ContentLoadingEventHandler* handler,
                                       wv2::EventRegistrationToken* token) {
  return keep_handler(loading_handlers_, handler, wv2::kIid_ICoreWebView2ContentLoadingEventHandler,
                      "ICoreWebView2.add_ContentLoading", token, next_token());
}

HRESULT WebView::do_add_WebMessageReceived(
    wv2::ICoreWebView2WebMessageReceivedEventHandler* handler, wv2::EventRegistrationToken* token) {
  return keep_handler(message_handlers_, handler,
                      wv2::kIid_ICoreWebView2WebMessageReceivedEventHandler,
                      "ICoreWebView2.add_WebMessageReceived", token, next_token());
}

HRESULT WebView::do_add_WebResourceRequested(
    wv2::ICoreWebView2WebResourceRequestedEventHandler* handler,
    wv2::EventRegistrationToken* token) {
  return keep_handler(request_handlers_, handler,
                      wv2::kIid_ICoreWebView2WebResourceRequestedEventHandler,
                      "ICoreWebView2.add_WebResourceRequested", token, next_token());
}

HRESULT WebView::do_AddWebResourceRequestedFilter(LPCWSTR uri,
                                                  wv2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (uri == nullptr) return E_INVALIDARG;
  filters_.push_back({uri, static_cast<int>(context), std::nullopt});
  return S_OK;
}

HRESULT WebView::do_AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, wv2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
    wv2::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  if (uri == nullptr) return E_INVALIDARG;
  filters_.push_back({uri, static_cast<int>(context), static_cast<unsigned>(kinds)});
  return S_OK;
}

HRESULT WebView::do_AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (script == nullptr) return E_INVALIDARG;
  // Stored at once, so the page has the script even before its completion handler has run. Its
  // place in the list, from 1, is its number, so a scenario value of 0 matches no script.
  scripts_.emplace_back(script);
  const unsigned number = static_cast<unsigned>(scripts_.size());
  if (done == nullptr) return S_OK;
  if (!answers_for(done, wv2::kIid_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                   "ICoreWebView2.AddScriptToExecuteOnDocumentCreated")) {
    return E_NOINTERFACE;
  }
  Ref<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler(done);
  // The task takes the scenario and not the web view, so the program hears about its script even
  // if the web view has been closed by then.
  auto scenario = scenario_;
  post_task([handler, number, scenario] {
    if (scenario->fail.document_script == number) {
      CallArgs told;
      told.add_number("script", number);
      told.add_utf8("result", hresult_text(scenario->fail.document_script_result));
      record_event("fail_document_script", told);
      handler->Invoke(scenario->fail.document_script_result, nullptr);
      return;
    }
    handler->Invoke(S_OK, (L"script-" + std::to_wstring(number)).c_str());
  });
  return S_OK;
}

HRESULT WebView::do_ExecuteScript(LPCWSTR script,
                                  wv2::ICoreWebView2ExecuteScriptCompletedHandler* done) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (script == nullptr) return E_INVALIDARG;
  if (done != nullptr) {
    if (!answers_for(done, wv2::kIid_ICoreWebView2ExecuteScriptCompletedHandler,
                     "ICoreWebView2.ExecuteScript")) {
      return E_NOINTERFACE;
    }
    Ref<wv2::ICoreWebView2ExecuteScriptCompletedHandler> handler(done);
    // A script's result is JSON text, and "null" is what the program gets here whatever it ran.
    // This task is queued before the one that plays on, so the program hears of its script before
    // the next step starts.
    post_task([handler] { handler->Invoke(S_OK, L"null"); });
  }
  if (!awaited_script_.empty() && to_utf8(script).find(awaited_script_) != std::string::npos) {
    awaited_script_.clear();
    CallArgs seen;
    // play_next() has already moved next_step_ past the step that waits: with next_step_ at 3,
    // that step is steps[2].
    seen.add_utf8("step", scenario_->steps[next_step_ - 1].name);
    record_event("script_seen", seen);
    waiting_ = false;
    Ref<WebView> self(this);
    post_task([self] { self->play_next(); });
  }
  // An awaited message counts as answered by the next script the program runs, whatever that
  // script says.
  if (waiting_for_script_) {
    waiting_for_script_ = false;
    waiting_ = false;
    Ref<WebView> self(this);
    post_task([self] { self->play_next(); });
  }
  return S_OK;
}

void WebView::close() {
  if (closed_) return;
  // Set first, so that tasks still queued and calls made from now on find the web view closed.
  closed_ = true;
  CallArgs unanswered;
  std::string names;
  for (const auto& request : requests_) {
    // Requests that were not completed are named in the record, as in ["greet","menu"]; with none,
    // the list is [].
    if (!request->completed) names += (names.empty() ? "" : ",") + json_string(request->name);
  }
  unanswered.add_raw("unanswered", "[" + names + "]");
  record_event("closed", unanswered);
  // Releases the program's handlers. One that itself holds the web view would otherwise keep both
  // alive.
  loading_handlers_.clear();
  message_handlers_.clear();
  request_handlers_.clear();
  failure_handlers_.clear();
}

std::string WebView::with_key(const std::string& text) const {
  static const std::string kPlaceholder = "{key}";
  std::string out = text;
  const std::string key = key_in_scripts(scripts_);
  // The search goes on behind the inserted text, so a key that contains the placeholder is not
  // expanded again: with a key of 3 characters put in at 4, it resumes at 7. Without a key the
  // placeholder is simply removed.
  for (std::size_t at = out.find(kPlaceholder); at != std::string::npos;
       at = out.find(kPlaceholder, at + key.size())) {
    out.replace(at, kPlaceholder.size(), key);
  }
  // For a variable captured twice the first value wins, since its entry has replaced the
  // placeholders before the second is reached.
  for (const auto& [placeholder, value] : variables_) {
    for (std::size_t at = out.find(placeholder); at != std::string::npos;
         at = out.find(placeholder, at + value.size())) {
      out.replace(at, placeholder.size(), value);
    }
  }
  return out;
}

// One matching filter is enough. A request is taken for a fetch(), so a filter for a context other
// than that or "all" does not apply.
bool WebView::filtered(const RequestStep& request) const {
  const std::wstring uri = to_utf16(request.uri);
  for (const auto& filter : filters_) {
    if (!wildcard_match(filter.uri, uri)) continue;
    if (filter.context != kContextAll && filter.context != kContextFetch) continue;
    if (!filter.source_kinds) {
      // The old filter: the main frame's document and its same-origin frames only.
      if (request.source == SourceKind::kDocument && request.frame != FrameKind::kCrossOrigin)
        return true;
    } else if (*filter.source_kinds & source_bit(request.source)) {
      // This filter looks at the source kind and not at the frame: kinds 5 take in a service
      // worker (5 & 4 = 4) and pass by a shared worker (5 & 2 = 0).
      return true;
    }
  }
  return false;
}

// Plays steps one after another until one has to wait, the web view closes or the browser process
// is gone. Whatever ends a wait clears waiting_ first and then calls or posts this again; with the
// flag still set it would return at once.
void WebView::play_next() {
  if (closed_ || waiting_ || browser_gone_) return;
  while (next_step_ < scenario_->steps.size()) {
    // The index moves on before the step runs, so a nested call from within a step does not play
    // it again.
    const Step& step = scenario_->steps[next_step_++];
    if (step.request) {
      deliver_request(step);
    } else if (step.message) {
      deliver_message(step);
    } else if (step.process_failed) {
      fail_process(step);
    } else if (step.await_script) {
      awaited_script_ = *step.await_script;
      waiting_ = true;
    } else if (step.dpi_changed) {
      CallArgs sent;
      sent.add_utf8("step", step.name);
      sent.add_number("dpi", step.dpi_changed->dpi);
      record_event("dpi_changed", sent);
      RECT suggested = step.dpi_changed->suggested;
      // WM_DPICHANGED goes to the top-level window, with the dpi in both halves of wParam (144 and
      // 144) and the suggested rectangle by pointer. SendMessageW returns once the message is
      // handled, so the local copy lives long enough.
      SendMessageW(GetAncestor(parent_, GA_ROOT), WM_DPICHANGED,
                   MAKEWPARAM(step.dpi_changed->dpi, step.dpi_changed->dpi),
                   reinterpret_cast<LPARAM>(&suggested));
    } else if (step.theme_change_to_light) {
      change_apps_theme(step.name, *step.theme_change_to_light);
    } else if (step.await_window) {
      // Looked at from a task, which then plays on.
      waiting_ = true;
      Ref<WebView> self(this);
      post_task([self, name = step.name, awaited = *step.await_window] {
        self->wait_for_window(name, awaited);
      });
    }
    if (closed_ || waiting_ || browser_gone_) return;
  }
  finish_if_done();
}

namespace {

// A visible window of the class in this process (a popup menu is "#32768", a message box
// "#32770"): the program's modal loop for it is running.
HWND shown_window(const std::wstring& window_class) {
  struct Search {
    const std::wstring* window_class;
    HWND found;
  } search{&window_class, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* search = reinterpret_cast<Search*>(context);
        wchar_t name[64] = {};
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
            GetClassNameW(window, name, 64) == 0 || *search->window_class != name) {
          return TRUE;
        }
        search->found = window;
        // FALSE stops the enumeration at the first match. EnumWindows then returns FALSE as well,
        // so the result is read from `search` instead.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

void WebView::wait_for_window(const std::string& step, const Step::AwaitWindow& awaited) {
  if (closed_ || browser_gone_) return;
  const HWND window = shown_window(awaited.window_class);
  if ((window != nullptr) != awaited.shown) {
    // Looked at again from the loop, which is the modal loop while the window is shown; a
    // timer, for a message always waiting would keep a menu's loop from the keyboard.
    Ref<WebView> self(this);
    post_later(50, [self, step, awaited] { self->wait_for_window(step, awaited); });
    return;
  }
  CallArgs seen;
  seen.add_utf8("step", step);
  seen.add_text("class", awaited.window_class.c_str());
  if (window != nullptr) {
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    seen.add_text("title", title);
  }
  record_event(awaited.shown ? "window_shown" : "window_gone", seen);
  // Cleared before playing on, as play_next() returns at once while it is set. This already runs
  // from the message loop, so the call needs no further task.
  waiting_ = false;
  play_next();
}

void WebView::deliver_request(const Step& step) {
  const RequestStep& r = *step.request;
  auto pending = std::make_shared<PendingRequest>();
  pending->name = step.name;
  pending->capture = step.capture;
  pending->awaited = step.await_answer;
  requests_.push_back(pending);

  CallArgs delivered;
  delivered.add_utf8("request", step.name);
  delivered.add_utf8("uri", r.uri);
  if (!filtered(r)) {
    // Nothing intercepts it: the engine sends it on to the network.
    pending->completed = true;
    record_event("network", delivered);
    return;
  }
  Headers headers;
  // Placeholders are filled in now, from the scripts and captured values known at this moment. The
  // address is used as written.
  for (const auto& [name, value] : r.headers) headers.emplace_back(name, with_key(value));
  auto request =
      make_object<Request>(step.name, r.uri, r.method, std::move(headers), with_key(r.body));
  auto args =
      make_object<RequestedArgs>(Ref<WebView>(this), pending, request, source_bit(r.source));
  record_event("request", delivered);
  // Set before the handlers run, because one may complete the request during the call, and
  // request_completed() can end a wait that has begun but not one that begins afterwards.
  if (step.await_answer) waiting_ = true;
  for (const auto& handler : std::vector(request_handlers_)) {
    handler->Invoke(this, args.get());
  }
  // With no deferral taken, the return of the handlers completes the request. With one, the
  // request stays open until the deferral is completed, perhaps much later.
  if (!pending->deferred && !pending->completed) {
    pending->completed = true;
    request_completed(pending);
  }
}

void WebView::request_completed(const std::shared_ptr<PendingRequest>& request) {
  CallArgs answer;
  answer.add_utf8("request", request->name);
  Response* response = Response::from(request->response.get());
  if (response == nullptr) {
    // Completed without a response of the stand-in's making: the engine carries on with the
    // request as if nobody had intercepted it.
    record_event("network", answer);
  } else {
    answer.add_number("status", response->status());
    answer.add_text("reason", response->reason().c_str());
    std::string headers;
    for (const auto& [name, value] : parse_header_lines(response->headers())) {
      headers += (headers.empty() ? "[" : ",") + std::string("[") + json_string(name) + "," +
                 json_string(value) + "]";
    }
    answer.add_raw("headers", headers.empty() ? "[]" : headers + "]");
    answer.add_utf8("body", response->body());
    record_event("answer", answer);
    if (!request->capture.empty()) {
      // The last argument turns exceptions off: a body that is not JSON gives a value that is no
      // object, and nothing is captured.
      const auto body = nlohmann::json::parse(response->body(), nullptr, false);
      for (const auto& [variable, member] : request->capture) {
        if (!body.is_object() || !body.contains(member)) continue;
        const auto& value = body.at(member);
        // A string is kept without its quotes and any other value as JSON text, so the number 7
        // becomes the text 7.
        variables_.emplace_back("{" + variable + "}",
                                value.is_string() ? value.get<std::string>() : value.dump());
      }
    }
  }
  // Ends the wait for the latest request alone. A late answer to an earlier one that was not
  // awaited leaves the current wait as it is.
  if (request->awaited && waiting_ && !requests_.empty() && requests_.back() == request) {
    waiting_ = false;
    Ref<WebView> self(this);
    post_task([self] { self->play_next(); });
  }
}

void WebView::deliver_message(const Step& step) {
  const MessageStep& m = *step.message;
  std::string source = m.source.empty() ? to_utf8(source_) : m.source;
  auto args = make_object<MessageArgs>(step.name, source, with_key(m.text));
  CallArgs delivered;
  delivered.add_utf8("message", step.name);
  delivered.add_utf8("source", source);
  record_event("message", delivered);
  // Both are set before the handlers run, because the program may run its answering script from
  // inside one.
  if (step.await_answer) waiting_ = waiting_for_script_ = true;
  for (const auto& handler : std::vector(message_handlers_)) {
    handler->Invoke(this, args.get());
  }
}

void WebView::fail_process(const Step& step) {
  constexpr int kBrowserProcessExited = 0;
  CallArgs told;
  told.add_utf8("name", step.name);
  told.add_number("kind", *step.process_failed);
  record_event("process_failed", told);
  // The flags are set before the handlers are called, so a Reload from inside one already fails
  // and the remaining steps are not played.
  if (*step.process_failed == kBrowserProcessExited) {
    browser_gone_ = true;
    done_ = true;  // the page ends here; a web view created again plays on
  }
  auto args = make_object<ProcessFailedArgs>(step.name, *step.process_failed);
  for (const auto& handler : std::vector(failure_handlers_)) {
    handler->Invoke(this, args.get());
  }
}

HRESULT WebView::do_add_ProcessFailed(wv2::ICoreWebView2ProcessFailedEventHandler* handler,
                                      wv2::EventRegistrationToken* token) {
  return keep_handler(failure_handlers_, handler, wv2::kIid_ICoreWebView2ProcessFailedEventHandler,
                      "ICoreWebView2.add_ProcessFailed", token, next_token());
}

// Raises ContentLoading again and does not touch next_step_, so the scenario goes on where it was
// and is not started over.
HRESULT WebView::do_Reload() {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (browser_gone_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  // The page loads afresh: a new document.
  Ref<WebView> self(this);
  post_task([self] {
    if (self->closed_) return;
    auto args = make_object<ContentLoadingArgs>();
    for (const auto& handler : std::vector(self->loading_handlers_)) {
      handler->Invoke(self.get(), args.get());
    }
    record_event("content_loading", CallArgs{});
  });
  return S_OK;
}

void WebView::finish_if_done() {
  // A request answered within its own handler lets the loop of play_next() go on and also posts
  // another play_next(), so this can be reached twice. done_ lets the end be recorded once.
  if (done_ || closed_) return;
  done_ = true;
  CallArgs summary;
  summary.add_number("steps", static_cast<long long>(scenario_->steps.size()));
  summary.add_utf8("key", key_in_scripts(scripts_).empty() ? "absent" : "present");
  record_event("scenario_done", summary);
}

}  // namespace standin
