/*
 * Plays the objects through which a program inspects an intercepted request and answers it, plus
 * the arguments of a posted message and of content loading. RequestedArgs and the Deferral it
 * hands out share one PendingRequest: the response and the deferred flag are stored there, and
 * Complete marks it completed before passing it to the web view. Responses enter a registry while
 * they live, so that a pointer from the program can be recognised before it is cast. That registry
 * has no lock and relies on the single thread the header requires.
 */
#include "resources.h"

#include <windows.h>
// windows.h first: shlwapi.h relies on its types.
#include <shlwapi.h>

#include <set>

namespace standin {
namespace {

// COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH: the bridge's requests are fetch() calls.
constexpr int kContextFetch = 8;

// Holds interface addresses, not object addresses. The constructor, the destructor and from() must
// convert to the same interface type, or lookups would miss.
std::set<const void*>& live_responses() {
  static std::set<const void*> responses;
  return responses;
}

// Header names compare without regard to case and independent of locale, so "Content-Type" matches
// "content-type". The -1 lengths mean the strings end at their terminator.
bool same_name(const std::string& a, const std::string& b) {
  return CompareStringOrdinal(to_utf16(a).c_str(), -1, to_utf16(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// SHCreateMemStream copies the bytes, so the stream does not depend on the string afterwards. The
// caller receives the one reference and has to release it.
IStream* stream_of(const std::string& bytes) {
  return SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<UINT>(bytes.size()));
}

// Walks its own copy of the headers, so it needs nothing from the collection that made it. at_
// runs from 0 to the header count, and the count itself means "past the end".
class HeaderIterator final
    : public Object<wv2::ICoreWebView2HttpHeadersCollectionIteratorRecorder> {
 public:
  HeaderIterator(const std::string& owner, Headers headers)
      : Object("iterator:" + owner), headers_(std::move(headers)) {}

 protected:
  HRESULT do_GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    if (name == nullptr || value == nullptr) return E_POINTER;
    // Also the first answer of an iterator over an empty list, so callers ask HasCurrentHeader
    // first.
    if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS);
    copy_out(to_utf16(headers_[at_].first), name);
    return copy_out(to_utf16(headers_[at_].second), value);
  }
  HRESULT do_get_HasCurrentHeader(BOOL* has) override {
    if (has == nullptr) return E_POINTER;
    *has = at_ < headers_.size();
    return S_OK;
  }
  HRESULT do_MoveNext(BOOL* has_next) override {
    if (has_next == nullptr) return E_POINTER;
    // Stops at the count, so further calls keep reporting FALSE. With two headers the first call
    // moves to 1 and reports TRUE, the second moves to 2 and reports FALSE.
    if (at_ < headers_.size()) ++at_;
    *has_next = at_ < headers_.size();
    return S_OK;
  }

 private:
  Headers headers_;
  std::size_t at_ = 0;
};

}  // namespace

// Reads from the stream's current position and does not rewind, so a second call on the same
// stream normally yields nothing.
std::string read_stream(IStream* stream) {
  std::string bytes;
  if (stream == nullptr) return bytes;
  char chunk[4096];
  for (;;) {
    ULONG read = 0;
    HRESULT result = stream->Read(chunk, sizeof chunk, &read);
    // A failure ends the loop like the end of the stream does: the bytes gathered so far are
    // returned and the error is not reported. A short read is no failure, so its bytes are still
    // appended.
    if (FAILED(result) || read == 0) break;
    bytes.append(chunk, read);
  }
  return bytes;
}

// The header text is delimited by newlines, as CreateWebResourceResponse documents it. A
// carriage return is not a delimiter: it stays in the value, so a program that joins its
// headers with "\r\n" is seen sending values that end in one.
Headers parse_header_lines(const std::wstring& text) {
  Headers headers;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(L'\n', at);
    // For "A: 1\r\nB: 2" the newline is at 5: the first line is "A: 1\r", the next starts at 6 and
    // runs to the end of the text. The pairs are A with "1\r" and B with "2".
    std::wstring line = text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
    std::size_t colon = line.find(L':');
    if (colon != std::wstring::npos) {
      // The first colon splits the line, so "Host: a:80" keeps "a:80" as its value. Leading spaces
      // are skipped; a value of nothing but spaces becomes empty.
      std::size_t value = line.find_first_not_of(L' ', colon + 1);
      headers.emplace_back(to_utf8(line.substr(0, colon)),
                           value == std::wstring::npos ? "" : to_utf8(line.substr(value)));
    } else if (!line.empty()) {
      // A line without a colon is kept as a name with an empty value, so that it still shows up;
      // empty lines are dropped.
      headers.emplace_back(to_utf8(line), "");
    }
    if (end == std::wstring::npos) break;
    at = end + 1;
  }
  return headers;
}

Response::Response(std::string body, int status, std::wstring reason, std::wstring headers)
    : Object("response"),
      body_(std::move(body)),
      status_(status),
      reason_(std::move(reason)),
      headers_(std::move(headers)) {
  live_responses().insert(static_cast<wv2::ICoreWebView2WebResourceResponse*>(this));
}

Response::~Response() {
  // Without this, a later object at the same address would be taken for a Response.
  live_responses().erase(static_cast<wv2::ICoreWebView2WebResourceResponse*>(this));
}

Response* Response::from(wv2::ICoreWebView2WebResourceResponse* response) {
  // Compares the address without touching the object, so a foreign pointer is not dereferenced.
  // The downcast below is valid just for registered objects; null is not registered and gives
  // null.
  if (live_responses().count(response) == 0) return nullptr;
  return static_cast<Response*>(response);
}

HRESULT Response::do_get_StatusCode(int* status) {
  if (status == nullptr) return E_POINTER;
  *status = status_;
  return S_OK;
}

HRESULT Response::do_get_ReasonPhrase(LPWSTR* reason) { return copy_out(reason_, reason); }

HRESULT Response::do_get_Content(IStream** content) {
  // Each call builds a new stream over the body, so one reader's position does not affect the
  // next.
  if (content == nullptr) return E_POINTER;
  *content = stream_of(body_);
  return S_OK;
}

RequestHeaders::RequestHeaders(const std::string& request, Headers headers)
    : Object("headers:" + request), headers_(std::move(headers)) {}

HRESULT RequestHeaders::do_GetHeader(LPCWSTR name, LPWSTR* value) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  // The first match wins when a name occurs more than once; do_GetHeaders gives the others too.
  for (const auto& [key, text] : headers_) {
    if (same_name(key, to_utf8(name))) return copy_out(to_utf16(text), value);
  }
  *value = nullptr;
  // A missing header is an error here, whereas do_GetHeaders answers S_OK with an empty iterator
  // and do_Contains answers S_OK with FALSE.
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT RequestHeaders::do_GetHeaders(LPCWSTR name,
                                      wv2::ICoreWebView2HttpHeadersCollectionIterator** it) {
  if (name == nullptr || it == nullptr) return E_POINTER;
  // Matches keep their original order. Below, this->name() is the object's name, since the
  // parameter hides the method.
  Headers matching;
  for (const auto& header : headers_) {
    if (same_name(header.first, to_utf8(name))) matching.push_back(header);
  }
  *it = make_object<HeaderIterator>(this->name(), std::move(matching)).share();
  return S_OK;
}

HRESULT RequestHeaders::do_Contains(LPCWSTR name, BOOL* contains) {
  if (name == nullptr || contains == nullptr) return E_POINTER;
  *contains = FALSE;
  for (const auto& header : headers_) {
    if (same_name(header.first, to_utf8(name))) *contains = TRUE;
  }
  return S_OK;
}

HRESULT RequestHeaders::do_GetIterator(wv2::ICoreWebView2HttpHeadersCollectionIterator** it) {
  if (it == nullptr) return E_POINTER;
  *it = make_object<HeaderIterator>(name(), headers_).share();
  return S_OK;
}

// The headers object is made once here, and do_get_Headers hands out that same object on each
// call.
Request::Request(const std::string& name, std::string uri, std::string method, Headers headers,
                 std::string body)
    : Object("request:" + name),
      uri_(std::move(uri)),
      method_(std::move(method)),
      body_(std::move(body)),
      headers_(make_object<RequestHeaders>(name, std::move(headers))) {}

HRESULT Request::do_get_Uri(LPWSTR* uri) { return copy_out(to_utf16(uri_), uri); }
HRESULT Request::do_get_Method(LPWSTR* method) { return copy_out(to_utf16(method_), method); }

HRESULT Request::do_get_Content(IStream** content) {
  if (content == nullptr) return E_POINTER;
  // A request without a body has no content stream.
  *content = body_.empty() ? nullptr : stream_of(body_);
  return S_OK;
}

HRESULT Request::do_get_Headers(wv2::ICoreWebView2HttpRequestHeaders** headers) {
  if (headers == nullptr) return E_POINTER;
  *headers = headers_.share();
  return S_OK;
}

// The base is initialised before the members, so pending->name is read before pending is moved
// from.
RequestedArgs::RequestedArgs(Ref<WebView> webview, std::shared_ptr<PendingRequest> pending,
                             Ref<Request> request, unsigned source_kind)
    : Object("requested:" + pending->name),
      webview_(std::move(webview)),
      pending_(std::move(pending)),
      request_(std::move(request)),
      source_kind_(source_kind) {}

HRESULT RequestedArgs::do_get_Request(wv2::ICoreWebView2WebResourceRequest** request) {
  if (request == nullptr) return E_POINTER;
  *request = request_.share();
  return S_OK;
}

HRESULT RequestedArgs::do_get_Response(wv2::ICoreWebView2WebResourceResponse** response) {
  if (response == nullptr) return E_POINTER;
  *response = pending_->response.share();
  return S_OK;
}

HRESULT RequestedArgs::do_put_Response(wv2::ICoreWebView2WebResourceResponse* response) {
  // Stored in the shared request, not in these arguments, so a Deferral's completion carries it to
  // the web view. A later call replaces an earlier response.
  pending_->response = Ref<wv2::ICoreWebView2WebResourceResponse>(response);
  return S_OK;
}

HRESULT RequestedArgs::do_GetDeferral(wv2::ICoreWebView2Deferral** deferral) {
  if (deferral == nullptr) return E_POINTER;
  // Tells holders of the shared request that the answer may come after the handler has returned.
  pending_->deferred = true;
  *deferral = make_object<Deferral>(webview_, pending_).share();
  return S_OK;
}

HRESULT RequestedArgs::do_get_ResourceContext(wv2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  if (context == nullptr) return E_POINTER;
  *context = static_cast<wv2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(kContextFetch);
  return S_OK;
}

HRESULT RequestedArgs::do_get_RequestedSourceKind(
    wv2::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* kind) {
  if (kind == nullptr) return E_POINTER;
  *kind = static_cast<wv2::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>(source_kind_);
  return S_OK;
}

Deferral::Deferral(Ref<WebView> webview, std::shared_ptr<PendingRequest> pending)
    : Object("deferral:" + pending->name),
      webview_(std::move(webview)),
      pending_(std::move(pending)) {}

HRESULT Deferral::do_Complete() {
  if (pending_->completed) {
    // The runtime takes one Complete per deferral.
    record_fault("a deferral completed twice", name(), "ICoreWebView2Deferral.Complete");
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  }
  // Set before the web view is told, so that it finds the request completed and a nested Complete
  // is refused.
  pending_->completed = true;
  webview_->request_completed(pending_);
  return S_OK;
}

MessageArgs::MessageArgs(const std::string& name, std::string source, std::string text)
    : Object("message:" + name), source_(std::move(source)), text_(std::move(text)) {}

HRESULT MessageArgs::do_get_Source(LPWSTR* source) { return copy_out(to_utf16(source_), source); }
// The text is encoded as a JSON string, quotes included: hi is returned as "hi".
// do_TryGetWebMessageAsString returns it bare.
HRESULT MessageArgs::do_get_WebMessageAsJson(LPWSTR* json) {
  return copy_out(to_utf16(json_string(text_)), json);
}
HRESULT MessageArgs::do_TryGetWebMessageAsString(LPWSTR* text) {
  return copy_out(to_utf16(text_), text);
}

HRESULT ContentLoadingArgs::do_get_IsErrorPage(BOOL* error_page) {
  if (error_page == nullptr) return E_POINTER;
  *error_page = FALSE;
  return S_OK;
}

HRESULT ContentLoadingArgs::do_get_NavigationId(UINT64* id) {
  if (id == nullptr) return E_POINTER;
  *id = 1;
  return S_OK;
}

}  // namespace standin
