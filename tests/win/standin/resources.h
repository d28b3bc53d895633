// The objects of one intercepted request (the request, its headers, the event's arguments and
// deferral), the program's response, and the arguments of a posted message and of the
// content-loading event.
// REQUIRES: the program's main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "object.h"
#include "runtime.h"

namespace standin {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Everything left in `stream` (nothing for a null stream).
std::string read_stream(IStream* stream);
// "A: 1\r\nB: 2" as name/value pairs.
Headers parse_header_lines(const std::wstring& text);

class Response final : public Object<wv2::ICoreWebView2WebResourceResponseRecorder> {
 public:
  // Takes the body as bytes, not as a stream; read_stream does that conversion.
  Response(std::string body, int status, std::wstring reason, std::wstring headers);
  ~Response() override;
  // The stand-in's response behind `response`, or null for an object it did not make.
  static Response* from(wv2::ICoreWebView2WebResourceResponse* response);

  int status() const { return status_; }
  // The references returned here and below stay valid as long as the Response lives, so its user
  // must hold it meanwhile.
  const std::wstring& reason() const { return reason_; }
  const std::wstring& headers() const { return headers_; }
  const std::string& body() const { return body_; }

 protected:
  HRESULT do_get_StatusCode(int* status) override;
  HRESULT do_get_ReasonPhrase(LPWSTR* reason) override;
  HRESULT do_get_Content(IStream** content) override;

 private:
  std::string body_;
  int status_;
  std::wstring reason_;
  // Header text as it was given, not split; parse_header_lines turns such text into pairs.
  std::wstring headers_;
};

// Read access to the headers of one request. Names are matched without regard to case, and
// iterators receive copies, so they can outlive this object.
class RequestHeaders final : public Object<wv2::ICoreWebView2HttpRequestHeadersRecorder> {
 public:
  RequestHeaders(const std::string& request, Headers headers);

 protected:
  HRESULT do_GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT do_GetHeaders(LPCWSTR name,
                        wv2::ICoreWebView2HttpHeadersCollectionIterator** it) override;
  HRESULT do_Contains(LPCWSTR name, BOOL* contains) override;
  HRESULT do_GetIterator(wv2::ICoreWebView2HttpHeadersCollectionIterator** it) override;

 private:
  // A list of pairs rather than a map, which keeps the order and repeated names.
  Headers headers_;
};

// One request as the program sees it; its values are fixed at construction.
class Request final : public Object<wv2::ICoreWebView2WebResourceRequestRecorder> {
 public:
  Request(const std::string& name, std::string uri, std::string method, Headers headers,
          std::string body);

 protected:
  HRESULT do_get_Uri(LPWSTR* uri) override;
  HRESULT do_get_Method(LPWSTR* method) override;
  HRESULT do_get_Content(IStream** content) override;
  HRESULT do_get_Headers(wv2::ICoreWebView2HttpRequestHeaders** headers) override;

 private:
  std::string uri_;
  std::string method_;
  // Empty stands for "no body": do_get_Content then hands out a null stream, which callers must
  // expect.
  std::string body_;
  Ref<RequestHeaders> headers_;
};

// What a request handler receives. The request is for reading; the response and the deferral
// change the PendingRequest, which carries the outcome beyond this object's life.
class RequestedArgs final
    : public Object<wv2::ICoreWebView2WebResourceRequestedEventArgs2Recorder> {
 public:
  RequestedArgs(Ref<WebView> webview, std::shared_ptr<PendingRequest> pending, Ref<Request> request,
                unsigned source_kind);

 protected:
  HRESULT do_get_Request(wv2::ICoreWebView2WebResourceRequest** request) override;
  HRESULT do_get_Response(wv2::ICoreWebView2WebResourceResponse** response) override;
  HRESULT do_put_Response(wv2::ICoreWebView2WebResourceResponse* response) override;
  HRESULT do_GetDeferral(wv2::ICoreWebView2Deferral** deferral) override;
  HRESULT do_get_ResourceContext(wv2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;
  HRESULT do_get_RequestedSourceKind(
      wv2::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* kind) override;

 private:
  Ref<WebView> webview_;
  // Shared with each Deferral made here, so the flags and the response are the same for both.
  std::shared_ptr<PendingRequest> pending_;
  Ref<Request> request_;
  // Handed out as given, cast to the interface's enum.
  unsigned source_kind_;
};

// Lets the program answer after its handler has returned. It holds the web view and the pending
// request itself, so Complete does not need the event arguments any more.
class Deferral final : public Object<wv2::ICoreWebView2DeferralRecorder> {
 public:
  Deferral(Ref<WebView> webview, std::shared_ptr<PendingRequest> pending);

 protected:
  HRESULT do_Complete() override;

 private:
  Ref<WebView> webview_;
  std::shared_ptr<PendingRequest> pending_;
};

// One posted message. A single stored text serves both getters, bare or encoded as JSON on demand.
class MessageArgs final : public Object<wv2::ICoreWebView2WebMessageReceivedEventArgs2Recorder> {
 public:
  MessageArgs(const std::string& name, std::string source, std::string text);

 protected:
  HRESULT do_get_Source(LPWSTR* source) override;
  HRESULT do_get_WebMessageAsJson(LPWSTR* json) override;
  HRESULT do_TryGetWebMessageAsString(LPWSTR* text) override;

 private:
  std::string source_;
  std::string text_;
};

// Carries the failure kind as a plain number and converts it to the enum when asked.
class ProcessFailedArgs final : public Object<wv2::ICoreWebView2ProcessFailedEventArgsRecorder> {
 public:
  ProcessFailedArgs(const std::string& name, int kind)
      : Object("process_failed:" + name), kind_(kind) {}

 protected:
  HRESULT do_get_ProcessFailedKind(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    if (kind == nullptr) return E_POINTER;
    *kind = static_cast<wv2::COREWEBVIEW2_PROCESS_FAILED_KIND>(kind_);
    return S_OK;
  }

 private:
  int kind_;
};

// Has no state: it reports no error page and the fixed navigation id 1.
class ContentLoadingArgs final : public Object<wv2::ICoreWebView2ContentLoadingEventArgsRecorder> {
 public:
  ContentLoadingArgs() : Object("content_loading") {}

 protected:
  HRESULT do_get_IsErrorPage(BOOL* error_page) override;
  HRESULT do_get_NavigationId(UINT64* id) override;
};

}  // namespace standin
