// The part of the WebView2 COM interface this backend uses, declared here so that the build
// needs no SDK. Internal to src/shell/win.
//
// Each interface lists its methods in the order of Microsoft's published interface
// definition: the order is the vtable layout the runtime expects, so it must never be sorted
// or thinned out. Methods this backend never calls keep their slot with a loose signature
// (QUILLORA_WV2_UNUSED), which is safe as long as nothing calls them. Interfaces that extend
// another (Settings2 on Settings, Controller4 on Controller3, ...) inherit it, which reproduces the
// runtime's single-inheritance vtables. Each interface is declared whole and carries its IID
// (kIid); tests/win/check_interfaces.py compares all of it with the SDK's table of interfaces.
#pragma once

#include <windows.h>
// windows.h first: objidl.h relies on its types.
#include <objidl.h>

#include <cstdint>

namespace quillora::shell::win::wv2 {

// The runtime version of the SDK release these declarations follow: what the environment
// options report as the target compatible browser version.
inline constexpr wchar_t kTargetProductVersion[] = L"144.0.3719.77";

// Filled in by an add_ method to identify that registration; the matching remove_ method would
// take it back. The remove_ slots below are all placeholders, so a handler cannot be unregistered
// through these declarations. It is a plain 64-bit value because the runtime writes it through the
// pointer.
struct EventRegistrationToken {
  std::int64_t value;
};

// A vtable slot of a method this backend does not call.
#define QUILLORA_WV2_UNUSED(name) virtual HRESULT STDMETHODCALLTYPE name() = 0

// The fixed underlying type matters: the value is passed by value across the COM boundary, where
// the runtime expects a 32-bit integer.
enum WebResourceContext : int { kWebResourceContextAll = 0 };
// Where a request comes from; a filter registered with "all" also sees the requests of
// cross-origin frames and of workers.
enum WebResourceRequestSourceKinds : unsigned { kWebResourceRequestSourceKindsAll = 0xFFFFFFFFu };
// Tells the web view why it receives the focus. The value given here is for a host that moves the
// focus from its own code, not for Tab or Shift+Tab traversal.
enum MoveFocusReason : int { kMoveFocusProgrammatic = 0 };

// Handlers and objects refer to each other, so the objects are named first. Pointers to incomplete
// types are enough for the signatures below.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceResponse;

// Completion handlers and event handlers: objects this backend implements.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // A static member adds nothing to the object or its vtable, so the identifier can sit inside the
  // interface without disturbing the layout. The handler's QueryInterface compares the requested
  // identifier with it.
  static constexpr GUID kIid = {
      0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
  // Invoke is the first slot after the three of IUnknown. Look at `result` before using `env`. The
  // pointer is lent for the duration of the call, so a handler that keeps the environment has to
  // add a reference.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* env) = 0;
};
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  static constexpr GUID kIid = {
      0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
  // Ends the second asynchronous step: the environment comes first, then the controller made from
  // it. As with the environment, check `result` first and add a reference to keep `c` beyond the
  // call.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* c) = 0;
};
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  static constexpr GUID kIid = {
      0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
  // `id` names the registered script for a later removal, whose slot is a placeholder here. The
  // text belongs to the caller and has to be copied if it is needed after the call.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  static constexpr GUID kIid = {
      0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
  // The script's value arrives encoded as JSON, not as plain text: a script that evaluates to the
  // string ok yields four characters, the two letters and their quotation marks.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR result_json) = 0;
};

// Argument objects reach a handler already typed, so this interface needs no identifier here.
// Strings returned through LPWSTR* are allocated for the caller, who releases them with
// CoTaskMemFree; the same holds for the other string getters of the runtime's objects.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  // The address of the document that sent the message. It belongs to this message, whereas
  // ICoreWebView2::get_Source gives the web view's current top-level document.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
  // Fails when the page posted something other than a string, such as an object or a number.
  // get_WebMessageAsJson handles those, but gives a posted string with its JSON quotation marks.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  static constexpr GUID kIid = {
      0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// Walks the headers from a cursor that starts on the first one. Test get_HasCurrentHeader before
// the first read, since the collection may be empty, then read and call MoveNext until it reports
// no further header.
struct ICoreWebView2HttpHeadersCollectionIterator : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) = 0;
};
struct ICoreWebView2HttpRequestHeaders : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
  // The placeholder holds slot 4. Without it Contains would move from slot 5 to 4, and a call to
  // it would enter the runtime's GetHeaders with the wrong arguments.
  QUILLORA_WV2_UNUSED(GetHeaders);
  virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) = 0;
  QUILLORA_WV2_UNUSED(SetHeader);
  QUILLORA_WV2_UNUSED(RemoveHeader);
  virtual HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;
};
struct ICoreWebView2WebResourceRequest : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  QUILLORA_WV2_UNUSED(put_Uri);
  virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
  QUILLORA_WV2_UNUSED(put_Method);
  // The body is handed out as a stream, not as a block of bytes, so its length is not known from
  // this call. The caller receives a reference and has to release it.
  virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
  QUILLORA_WV2_UNUSED(put_Content);
  virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
};
// Keeps an event open after its handler has returned. The runtime waits for Complete, so each path
// that settles the request has to reach it.
struct ICoreWebView2Deferral : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
  QUILLORA_WV2_UNUSED(get_Response);
  // Takes a response made by ICoreWebView2Environment::CreateWebResourceResponse. When the answer
  // is given later, it has to be set before the deferral is completed, because completion lets the
  // runtime act on whatever is set by then.
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
  // Has to be called while the event handler is still running. Once the handler has returned
  // without a deferral, the runtime goes on with the request and a later answer comes too late.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
  QUILLORA_WV2_UNUSED(get_ResourceContext);
};
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  static constexpr GUID kIid = {
      0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
  // Called for requests that match a registered filter. `args` is lent for the call; answering
  // later requires a reference to it as well as a deferral.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};
// The ContentLoading event's arguments are not read.
struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
  static constexpr GUID kIid = {
      0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
  // Every COM interface begins with IUnknown's slots, so the arguments can be received as that
  // base type without declaring their own interface. The slot and the number of parameters stay
  // the same.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

// Which process failed (COREWEBVIEW2_PROCESS_FAILED_KIND); the kinds after these concern
// frames and helper processes, which the runtime recovers from by itself.
enum ProcessFailedKind : int {
  // The numbers are part of the runtime's interface and must not be reassigned. With int as the
  // underlying type, a kind outside these three is still a valid value of the enum, so code that
  // branches on it needs a path for the rest.
  kBrowserProcessExited = 0,
  kRenderProcessExited = 1,
  kRenderProcessUnresponsive = 2,
};
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  // This argument interface carries an identifier, unlike the other two event argument types
  // above, and has no short name at the end of the header.
  static constexpr GUID kIid = {
      0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) = 0;
};
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  static constexpr GUID kIid = {
      0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// Objects the runtime implements.
struct ICoreWebView2WebResourceResponse : IUnknown {
  QUILLORA_WV2_UNUSED(get_Content);
  QUILLORA_WV2_UNUSED(put_Content);
  QUILLORA_WV2_UNUSED(get_Headers);
  QUILLORA_WV2_UNUSED(get_StatusCode);
  QUILLORA_WV2_UNUSED(put_StatusCode);
  QUILLORA_WV2_UNUSED(get_ReasonPhrase);
  QUILLORA_WV2_UNUSED(put_ReasonPhrase);
};

// These 18 slots follow IUnknown's three and occupy 3 to 20, so Settings2 begins at 21. A method
// added or dropped here would shift every later Settings version as well.
struct ICoreWebView2Settings : IUnknown {
  QUILLORA_WV2_UNUSED(get_IsScriptEnabled);
  QUILLORA_WV2_UNUSED(put_IsScriptEnabled);
  QUILLORA_WV2_UNUSED(get_IsWebMessageEnabled);
  QUILLORA_WV2_UNUSED(put_IsWebMessageEnabled);
  QUILLORA_WV2_UNUSED(get_AreDefaultScriptDialogsEnabled);
  QUILLORA_WV2_UNUSED(put_AreDefaultScriptDialogsEnabled);
  QUILLORA_WV2_UNUSED(get_IsStatusBarEnabled);
  // Slot 10: three for IUnknown, then seven entries before this one. Apart from the autofill and
  // password options, a changed setting takes effect with the next top-level navigation, so it
  // should be set before the first Navigate.
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
  QUILLORA_WV2_UNUSED(get_AreDevToolsEnabled);
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
  QUILLORA_WV2_UNUSED(get_AreDefaultContextMenusEnabled);
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
  QUILLORA_WV2_UNUSED(get_AreHostObjectsAllowed);
  QUILLORA_WV2_UNUSED(put_AreHostObjectsAllowed);
  QUILLORA_WV2_UNUSED(get_IsZoomControlEnabled);
  // Covers zooming by keyboard and by mouse wheel with Ctrl. Pinch zoom is a separate setting,
  // reached through Settings5.
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
  QUILLORA_WV2_UNUSED(get_IsBuiltInErrorPageEnabled);
  QUILLORA_WV2_UNUSED(put_IsBuiltInErrorPageEnabled);
};
// A link in the inheritance chain. It has no identifier because nothing here asks for this version
// by itself, but its two slots have to be counted before those of Settings3.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
  QUILLORA_WV2_UNUSED(get_UserAgent);
  QUILLORA_WV2_UNUSED(put_UserAgent);
};
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
  QUILLORA_WV2_UNUSED(get_AreBrowserAcceleratorKeysEnabled);
  QUILLORA_WV2_UNUSED(put_AreBrowserAcceleratorKeysEnabled);
};
struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
  QUILLORA_WV2_UNUSED(get_IsPasswordAutosaveEnabled);
  QUILLORA_WV2_UNUSED(put_IsPasswordAutosaveEnabled);
  QUILLORA_WV2_UNUSED(get_IsGeneralAutofillEnabled);
  QUILLORA_WV2_UNUSED(put_IsGeneralAutofillEnabled);
};
struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
  // get_Settings returns the base interface, so this version is obtained from it with
  // QueryInterface and this identifier. An older runtime refuses, and the caller has to be
  // prepared to go on without the setting.
  static constexpr GUID kIid = {
      0x183e7052, 0x1d03, 0x43a0, {0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39}};
  QUILLORA_WV2_UNUSED(get_IsPinchZoomEnabled);
  // Slot 30: the base ends at 20, Settings2 to Settings4 add eight slots up to 28, and the getter
  // takes 29.
  virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL enabled) = 0;
};
struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
  static constexpr GUID kIid = {
      0x11cb3acd, 0x9bc8, 0x43b8, {0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87}};
  QUILLORA_WV2_UNUSED(get_IsSwipeNavigationEnabled);
  // Governs the horizontal swipe that goes back or forward in the history. It needs its own query
  // for Settings6, since a runtime may offer Settings5 without it.
  virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL enabled) = 0;
};
struct ICoreWebView2Settings7 : ICoreWebView2Settings6 {
  QUILLORA_WV2_UNUSED(get_HiddenPdfToolbarItems);
  QUILLORA_WV2_UNUSED(put_HiddenPdfToolbarItems);
};
struct ICoreWebView2Settings8 : ICoreWebView2Settings7 {
  QUILLORA_WV2_UNUSED(get_IsReputationCheckingRequired);
  QUILLORA_WV2_UNUSED(put_IsReputationCheckingRequired);
};
struct ICoreWebView2Settings9 : ICoreWebView2Settings8 {
  // Comes after Settings7 and Settings8, whose four placeholder slots lie between swipe navigation
  // at 32 and this version's getter at 37.
  static constexpr GUID kIid = {
      0x0528a73b, 0xe92d, 0x49f4, {0x92, 0x7a, 0xe5, 0x47, 0xdd, 0xda, 0xa3, 0x7d}};
  QUILLORA_WV2_UNUSED(get_IsNonClientRegionSupportEnabled);
  // Lets a page mark parts of itself as title bar with the CSS property app-region, so that
  // dragging them moves the window.
  virtual HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL enabled) = 0;
};

// The first version of the web view, with 58 methods in slots 3 to 60. Later versions continue
// from 61, so the whole list down to the last placeholder supports the position of the method
// declared in ICoreWebView2_22.
struct ICoreWebView2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  // Starts the navigation and returns before the page has loaded. A success code means that the
  // request was accepted, not that the document arrived.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  QUILLORA_WV2_UNUSED(NavigateToString);
  QUILLORA_WV2_UNUSED(add_NavigationStarting);
  QUILLORA_WV2_UNUSED(remove_NavigationStarting);
  // The event is raised when a new document begins to load, before its scripts run. That includes
  // reloads, so it can mark the point where state belonging to the previous document ends.
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(
      ICoreWebView2ContentLoadingEventHandler* handler, EventRegistrationToken* token) = 0;
  QUILLORA_WV2_UNUSED(remove_ContentLoading);
  QUILLORA_WV2_UNUSED(add_SourceChanged);
  QUILLORA_WV2_UNUSED(remove_SourceChanged);
  QUILLORA_WV2_UNUSED(add_HistoryChanged);
  QUILLORA_WV2_UNUSED(remove_HistoryChanged);
  QUILLORA_WV2_UNUSED(add_NavigationCompleted);
  QUILLORA_WV2_UNUSED(remove_NavigationCompleted);
  QUILLORA_WV2_UNUSED(add_FrameNavigationStarting);
  QUILLORA_WV2_UNUSED(remove_FrameNavigationStarting);
  QUILLORA_WV2_UNUSED(add_FrameNavigationCompleted);
  QUILLORA_WV2_UNUSED(remove_FrameNavigationCompleted);
  QUILLORA_WV2_UNUSED(add_ScriptDialogOpening);
  QUILLORA_WV2_UNUSED(remove_ScriptDialogOpening);
  QUILLORA_WV2_UNUSED(add_PermissionRequested);
  QUILLORA_WV2_UNUSED(remove_PermissionRequested);
  // Reports failures of the browser's processes, which run apart from the host. After the browser
  // process has exited the web view object is no longer usable, whereas a lost renderer can be
  // replaced by loading the page again.
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
      ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) = 0;
  QUILLORA_WV2_UNUSED(remove_ProcessFailed);
  // Affects documents created after the registration, not the one already loaded. Registration is
  // asynchronous, so a script the first page depends on should have reached its completion handler
  // before Navigate is called.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) = 0;
  QUILLORA_WV2_UNUSED(RemoveScriptToExecuteOnDocumentCreated);
  // Runs once in the current top-level document, in contrast to
  // AddScriptToExecuteOnDocumentCreated. The outcome arrives later through `done`, on the thread
  // that owns the web view, so blocking that thread to wait for it would prevent the callback.
  virtual HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* done) = 0;
  QUILLORA_WV2_UNUSED(CapturePreview);
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
  QUILLORA_WV2_UNUSED(PostWebMessageAsJson);
  QUILLORA_WV2_UNUSED(PostWebMessageAsString);
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
      ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
  QUILLORA_WV2_UNUSED(remove_WebMessageReceived);
  QUILLORA_WV2_UNUSED(CallDevToolsProtocolMethod);
  QUILLORA_WV2_UNUSED(get_BrowserProcessId);
  QUILLORA_WV2_UNUSED(get_CanGoBack);
  QUILLORA_WV2_UNUSED(get_CanGoForward);
  QUILLORA_WV2_UNUSED(GoBack);
  QUILLORA_WV2_UNUSED(GoForward);
  QUILLORA_WV2_UNUSED(GetDevToolsProtocolEventReceiver);
  QUILLORA_WV2_UNUSED(Stop);
  QUILLORA_WV2_UNUSED(add_NewWindowRequested);
  QUILLORA_WV2_UNUSED(remove_NewWindowRequested);
  QUILLORA_WV2_UNUSED(add_DocumentTitleChanged);
  QUILLORA_WV2_UNUSED(remove_DocumentTitleChanged);
  QUILLORA_WV2_UNUSED(get_DocumentTitle);
  QUILLORA_WV2_UNUSED(AddHostObjectToScript);
  QUILLORA_WV2_UNUSED(RemoveHostObjectFromScript);
  QUILLORA_WV2_UNUSED(OpenDevToolsWindow);
  QUILLORA_WV2_UNUSED(add_ContainsFullScreenElementChanged);
  QUILLORA_WV2_UNUSED(remove_ContainsFullScreenElementChanged);
  QUILLORA_WV2_UNUSED(get_ContainsFullScreenElement);
  // Registering the handler is half of the setup: without a matching filter the event is not
  // raised. The handler and the filter are independent calls, and both have to succeed for
  // interception to work.
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
  QUILLORA_WV2_UNUSED(remove_WebResourceRequested);
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                  WebResourceContext context) = 0;
  QUILLORA_WV2_UNUSED(RemoveWebResourceRequestedFilter);
  QUILLORA_WV2_UNUSED(add_WindowCloseRequested);
  QUILLORA_WV2_UNUSED(remove_WindowCloseRequested);
};

// The versions between the first and the one with request source kinds only extend the vtable.
struct ICoreWebView2_2 : ICoreWebView2 {
  QUILLORA_WV2_UNUSED(add_WebResourceResponseReceived);
  QUILLORA_WV2_UNUSED(remove_WebResourceResponseReceived);
  QUILLORA_WV2_UNUSED(NavigateWithWebResourceRequest);
  QUILLORA_WV2_UNUSED(add_DOMContentLoaded);
  QUILLORA_WV2_UNUSED(remove_DOMContentLoaded);
  QUILLORA_WV2_UNUSED(get_CookieManager);
  QUILLORA_WV2_UNUSED(get_Environment);
};
struct ICoreWebView2_3 : ICoreWebView2_2 {
  QUILLORA_WV2_UNUSED(TrySuspend);
  QUILLORA_WV2_UNUSED(Resume);
  QUILLORA_WV2_UNUSED(get_IsSuspended);
  QUILLORA_WV2_UNUSED(SetVirtualHostNameToFolderMapping);
  QUILLORA_WV2_UNUSED(ClearVirtualHostNameToFolderMapping);
};
struct ICoreWebView2_4 : ICoreWebView2_3 {
  QUILLORA_WV2_UNUSED(add_FrameCreated);
  QUILLORA_WV2_UNUSED(remove_FrameCreated);
  QUILLORA_WV2_UNUSED(add_DownloadStarting);
  QUILLORA_WV2_UNUSED(remove_DownloadStarting);
};
struct ICoreWebView2_5 : ICoreWebView2_4 {
  QUILLORA_WV2_UNUSED(add_ClientCertificateRequested);
  QUILLORA_WV2_UNUSED(remove_ClientCertificateRequested);
};
struct ICoreWebView2_6 : ICoreWebView2_5 {
  QUILLORA_WV2_UNUSED(OpenTaskManagerWindow);
};
struct ICoreWebView2_7 : ICoreWebView2_6 {
  QUILLORA_WV2_UNUSED(PrintToPdf);
};
struct ICoreWebView2_8 : ICoreWebView2_7 {
  QUILLORA_WV2_UNUSED(add_IsMutedChanged);
  QUILLORA_WV2_UNUSED(remove_IsMutedChanged);
  QUILLORA_WV2_UNUSED(get_IsMuted);
  QUILLORA_WV2_UNUSED(put_IsMuted);
  QUILLORA_WV2_UNUSED(add_IsDocumentPlayingAudioChanged);
  QUILLORA_WV2_UNUSED(remove_IsDocumentPlayingAudioChanged);
  QUILLORA_WV2_UNUSED(get_IsDocumentPlayingAudio);
};
// Nine slots, the longest of these intermediate versions. Getters and setters count separately, so
// losing either one of a pair would shift everything up to ICoreWebView2_22.
struct ICoreWebView2_9 : ICoreWebView2_8 {
  QUILLORA_WV2_UNUSED(add_IsDefaultDownloadDialogOpenChanged);
  QUILLORA_WV2_UNUSED(remove_IsDefaultDownloadDialogOpenChanged);
  QUILLORA_WV2_UNUSED(get_IsDefaultDownloadDialogOpen);
  QUILLORA_WV2_UNUSED(OpenDefaultDownloadDialog);
  QUILLORA_WV2_UNUSED(CloseDefaultDownloadDialog);
  QUILLORA_WV2_UNUSED(get_DefaultDownloadDialogCornerAlignment);
  QUILLORA_WV2_UNUSED(put_DefaultDownloadDialogCornerAlignment);
  QUILLORA_WV2_UNUSED(get_DefaultDownloadDialogMargin);
  QUILLORA_WV2_UNUSED(put_DefaultDownloadDialogMargin);
};
struct ICoreWebView2_10 : ICoreWebView2_9 {
  QUILLORA_WV2_UNUSED(add_BasicAuthenticationRequested);
  QUILLORA_WV2_UNUSED(remove_BasicAuthenticationRequested);
};
struct ICoreWebView2_11 : ICoreWebView2_10 {
  QUILLORA_WV2_UNUSED(CallDevToolsProtocolMethodForSession);
  QUILLORA_WV2_UNUSED(add_ContextMenuRequested);
  QUILLORA_WV2_UNUSED(remove_ContextMenuRequested);
};
struct ICoreWebView2_12 : ICoreWebView2_11 {
  QUILLORA_WV2_UNUSED(add_StatusBarTextChanged);
  QUILLORA_WV2_UNUSED(remove_StatusBarTextChanged);
  QUILLORA_WV2_UNUSED(get_StatusBarText);
};
struct ICoreWebView2_13 : ICoreWebView2_12 {
  QUILLORA_WV2_UNUSED(get_Profile);
};
struct ICoreWebView2_14 : ICoreWebView2_13 {
  QUILLORA_WV2_UNUSED(add_ServerCertificateErrorDetected);
  QUILLORA_WV2_UNUSED(remove_ServerCertificateErrorDetected);
  QUILLORA_WV2_UNUSED(ClearServerCertificateErrorActions);
};
struct ICoreWebView2_15 : ICoreWebView2_14 {
  QUILLORA_WV2_UNUSED(add_FaviconChanged);
  QUILLORA_WV2_UNUSED(remove_FaviconChanged);
  QUILLORA_WV2_UNUSED(get_FaviconUri);
  QUILLORA_WV2_UNUSED(GetFavicon);
};
struct ICoreWebView2_16 : ICoreWebView2_15 {
  QUILLORA_WV2_UNUSED(Print);
  QUILLORA_WV2_UNUSED(ShowPrintUI);
  QUILLORA_WV2_UNUSED(PrintToPdfStream);
};
struct ICoreWebView2_17 : ICoreWebView2_16 {
  QUILLORA_WV2_UNUSED(PostSharedBufferToScript);
};
struct ICoreWebView2_18 : ICoreWebView2_17 {
  QUILLORA_WV2_UNUSED(add_LaunchingExternalUriScheme);
  QUILLORA_WV2_UNUSED(remove_LaunchingExternalUriScheme);
};
struct ICoreWebView2_19 : ICoreWebView2_18 {
  QUILLORA_WV2_UNUSED(get_MemoryUsageTargetLevel);
  QUILLORA_WV2_UNUSED(put_MemoryUsageTargetLevel);
};
struct ICoreWebView2_20 : ICoreWebView2_19 {
  QUILLORA_WV2_UNUSED(get_FrameId);
};
struct ICoreWebView2_21 : ICoreWebView2_20 {
  QUILLORA_WV2_UNUSED(ExecuteScriptWithResult);
};
struct ICoreWebView2_22 : ICoreWebView2_21 {
  // The version to ask for with QueryInterface on the first web view interface. A refusal means
  // that the runtime predates it, which leaves the older filter method as the one available.
  static constexpr GUID kIid = {
      0xdb75dfc7, 0xa857, 0x4632, {0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a}};
  // Slot 123, the first after the intermediate versions. The pattern and context mean the same as
  // in AddWebResourceRequestedFilter; `source_kinds` is a bit mask, and its all-ones value selects
  // every kind.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, WebResourceContext context, WebResourceRequestSourceKinds source_kinds) = 0;
  QUILLORA_WV2_UNUSED(RemoveWebResourceRequestedFilterWithRequestSourceKinds);
};

// The hosting side of a web view: visibility, position, focus and lifetime belong here, while
// content belongs to the ICoreWebView2 it hands out. It fills slots 3 to 25, and Controller2
// starts at 26.
struct ICoreWebView2Controller : IUnknown {
  QUILLORA_WV2_UNUSED(get_IsVisible);
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
  // The rectangle is passed by value and is relative to the client area of the parent window. The
  // web view does not resize with its parent by itself, so the host has to set new bounds when the
  // window's size changes.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  QUILLORA_WV2_UNUSED(get_ZoomFactor);
  QUILLORA_WV2_UNUSED(put_ZoomFactor);
  QUILLORA_WV2_UNUSED(add_ZoomFactorChanged);
  QUILLORA_WV2_UNUSED(remove_ZoomFactorChanged);
  QUILLORA_WV2_UNUSED(SetBoundsAndZoomFactor);
  // Moves the keyboard focus into the page. Focus on the parent window alone does not make the
  // page receive key presses.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;
  QUILLORA_WV2_UNUSED(add_MoveFocusRequested);
  QUILLORA_WV2_UNUSED(remove_MoveFocusRequested);
  QUILLORA_WV2_UNUSED(add_GotFocus);
  QUILLORA_WV2_UNUSED(remove_GotFocus);
  QUILLORA_WV2_UNUSED(add_LostFocus);
  QUILLORA_WV2_UNUSED(remove_LostFocus);
  QUILLORA_WV2_UNUSED(add_AcceleratorKeyPressed);
  QUILLORA_WV2_UNUSED(remove_AcceleratorKeyPressed);
  QUILLORA_WV2_UNUSED(get_ParentWindow);
  QUILLORA_WV2_UNUSED(put_ParentWindow);
  // Meant for when the parent window moves. The bounds are relative to the parent and stay the
  // same then, so without this call the runtime may place popups and accessibility information by
  // the old screen position.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  // Shuts the web view down, which releasing the pointers alone does not do promptly when other
  // references remain. The web view's methods cannot be relied on afterwards, so it belongs after
  // the last use.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // Returns a new reference to the content object, which the caller has to release apart from the
  // controller.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) = 0;
};
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  QUILLORA_WV2_UNUSED(get_DefaultBackgroundColor);
  QUILLORA_WV2_UNUSED(put_DefaultBackgroundColor);
};
struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
  QUILLORA_WV2_UNUSED(get_RasterizationScale);
  QUILLORA_WV2_UNUSED(put_RasterizationScale);
  QUILLORA_WV2_UNUSED(get_ShouldDetectMonitorScaleChanges);
  QUILLORA_WV2_UNUSED(put_ShouldDetectMonitorScaleChanges);
  QUILLORA_WV2_UNUSED(add_RasterizationScaleChanged);
  QUILLORA_WV2_UNUSED(remove_RasterizationScaleChanged);
  QUILLORA_WV2_UNUSED(get_BoundsMode);
  QUILLORA_WV2_UNUSED(put_BoundsMode);
};
// Reached by querying the controller. Its own slots are 36 and 37, after two from Controller2 and
// eight from Controller3.
struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
  static constexpr GUID kIid = {
      0x97d418d5, 0xa426, 0x4e49, {0xa1, 0x51, 0xe1, 0xa1, 0x0f, 0x32, 0x7d, 0x9e}};
  QUILLORA_WV2_UNUSED(get_AllowExternalDrop);
  // Decides whether files or other content dragged from outside the web view can be dropped on it.
  // When the runtime lacks this interface, its default behaviour stays in force.
  virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) = 0;
};

struct ICoreWebView2Environment : IUnknown {
  // Returns at once and delivers the controller to `done`. A success code here therefore does not
  // prove that a controller exists; the handler's own result has to be checked too. The thread has
  // to pump messages for the handler to be called.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) = 0;
  // Builds a response without attaching it to a request; put_Response does that. The caller owns
  // the reference returned in `response` and releases it once the response has been set.
  virtual HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) = 0;
  QUILLORA_WV2_UNUSED(get_BrowserVersionString);
  QUILLORA_WV2_UNUSED(add_NewBrowserVersionAvailable);
  QUILLORA_WV2_UNUSED(remove_NewBrowserVersionAvailable);
};

// Implemented by this backend: the options the runtime reads while it creates the environment.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  // The runtime asks the object it was given for this identifier, so the implementing class has to
  // recognise it as well as IUnknown's.
  static constexpr GUID kIid = {
      0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
  // The direction is reversed here: the runtime calls and this backend answers. A returned string
  // therefore has to come from CoTaskMemAlloc, since the runtime frees it. All eight methods carry
  // full signatures because a callee declared without its parameters could not take them, and on
  // 32-bit x86 would leave the stack unbalanced.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  // A runtime older than the version returned here is treated as unsuitable when the environment
  // is created, so the text has to be a well-formed version number.
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

#undef QUILLORA_WV2_UNUSED

// Short names for the identifiers the backend asks for or answers to.
inline constexpr const GUID& kIidEnvironmentCompletedHandler =
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::kIid;
// These names are references to the identifiers inside the interfaces, not copies, so each value
// is written in one place and the two cannot drift apart.
inline constexpr const GUID& kIidControllerCompletedHandler =
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::kIid;
inline constexpr const GUID& kIidAddScriptCompletedHandler =
    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::kIid;
inline constexpr const GUID& kIidExecuteScriptCompletedHandler =
    ICoreWebView2ExecuteScriptCompletedHandler::kIid;
inline constexpr const GUID& kIidWebMessageReceivedEventHandler =
    ICoreWebView2WebMessageReceivedEventHandler::kIid;
inline constexpr const GUID& kIidWebResourceRequestedEventHandler =
    ICoreWebView2WebResourceRequestedEventHandler::kIid;
inline constexpr const GUID& kIidContentLoadingEventHandler =
    ICoreWebView2ContentLoadingEventHandler::kIid;
inline constexpr const GUID& kIidProcessFailedEventHandler =
    ICoreWebView2ProcessFailedEventHandler::kIid;
// Used in the answering direction like the handler identifiers above, because the options object
// is implemented by this backend. The names after it identify interfaces of the runtime and serve
// for queries.
inline constexpr const GUID& kIidEnvironmentOptions = ICoreWebView2EnvironmentOptions::kIid;
inline constexpr const GUID& kIidSettings5 = ICoreWebView2Settings5::kIid;
inline constexpr const GUID& kIidSettings6 = ICoreWebView2Settings6::kIid;
// Here 22 is the interface version, ICoreWebView2_22, and not a version of the runtime.
inline constexpr const GUID& kIidWebView22 = ICoreWebView2_22::kIid;
inline constexpr const GUID& kIidSettings9 = ICoreWebView2Settings9::kIid;
inline constexpr const GUID& kIidController4 = ICoreWebView2Controller4::kIid;

}  // namespace quillora::shell::win::wv2
