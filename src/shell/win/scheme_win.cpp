#include "shell/win/scheme_win.h"

#include <windows.h>
// windows.h first: shlwapi.h relies on its types.
#include <shlwapi.h>

#include <string>

#include "shell/win/com.h"
#include "shell/win/webview_win.h"

namespace quillora::shell::win {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

class WinSchemeRequest final : public bridge::SchemeRequest {
 public:
  explicit WinSchemeRequest(ComPtr<wv2::ICoreWebView2WebResourceRequest> request)
      : request_(std::move(request)) {
    LPWSTR text = nullptr;
    if (SUCCEEDED(request_->get_Method(&text))) method_ = take_string(text);
    text = nullptr;
    if (SUCCEEDED(request_->get_Uri(&text))) uri_ = take_string(text);
    ComPtr<wv2::ICoreWebView2HttpRequestHeaders> headers;
    ComPtr<wv2::ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (SUCCEEDED(request_->get_Headers(headers.put())) && headers &&
        SUCCEEDED(headers->GetIterator(iterator.put())) && iterator) {
      BOOL has = FALSE;
      while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
        LPWSTR name = nullptr, value = nullptr;
        if (SUCCEEDED(iterator->GetCurrentHeader(&name, &value))) {
          headers_.emplace_back(take_string(name), take_string(value));
        }
        BOOL more = FALSE;
        if (FAILED(iterator->MoveNext(&more)) || !more) break;
      }
    }
  }

  std::string method() const override { return method_.empty() ? "GET" : method_; }

  std::string path() const override {
    // http://ipc.localhost/<percent-encoded command>: the path starts at the first "/" after
    // the authority and ends before a query or fragment.
    auto authority = uri_.find("://");
    if (authority == std::string::npos) return "/";
    auto slash = uri_.find('/', authority + 3);
    if (slash == std::string::npos) return "/";
    auto end = uri_.find_first_of("?#", slash);
    return uri_.substr(slash, end == std::string::npos ? std::string::npos : end - slash);
  }

  std::optional<std::string> header(std::string_view name) const override {
    for (const auto& [key, value] : headers_) {
      if (same_name(key, name)) return value;
    }
    return std::nullopt;
  }

  std::vector<std::pair<std::string, std::string>> headers() const override { return headers_; }

  std::optional<bridge::Bytes> body(std::size_t limit) override {
    bridge::Bytes bytes;
    ComPtr<IStream> stream;
    if (FAILED(request_->get_Content(stream.put())) || !stream) return bytes;
    unsigned char chunk[64 * 1024];
    for (;;) {
      ULONG read = 0;
      HRESULT result = stream->Read(chunk, sizeof chunk, &read);
      if (FAILED(result) || read == 0) break;
      if (read > limit - bytes.size()) return std::nullopt;
      bytes.insert(bytes.end(), chunk, chunk + read);
      if (result == S_FALSE) break;  // the end of the stream
    }
    return bytes;
  }

 private:
  ComPtr<wv2::ICoreWebView2WebResourceRequest> request_;
  std::string method_;
  std::string uri_;
  std::vector<std::pair<std::string, std::string>> headers_;
};

const wchar_t* reason_phrase(int status) {
  switch (status) {
    case 200:
      return L"OK";
    case 405:
      return L"Method Not Allowed";
    case 500:
      return L"Internal Server Error";
    default:
      return L"";
  }
}

// One intercepted request until it is answered. When the bridge drops it without an answer
// (another invocation key), it is parked with its host instead of being let go: completing the
// deferral without a response would send the request on to the network, and the page would
// see a failure instead of a pending request.
struct PendingResponse {
  ComPtr<wv2::ICoreWebView2WebResourceRequestedEventArgs> args;
  ComPtr<wv2::ICoreWebView2Deferral> deferral;
  std::weak_ptr<WebViewHost> host;
  bool answered = false;

  void respond(const bridge::SchemeResponse& response) {
    answered = true;
    auto alive = host.lock();
    if (!alive || alive->environment() == nullptr) return;
    std::wstring headers;
    for (const auto& [name, value] : response.headers) {
      if (!headers.empty()) headers += L"\r\n";
      headers += platform::to_utf16(name) + L": " + platform::to_utf16(value);
    }
    ComPtr<IStream> stream;
    *stream.put() = SHCreateMemStream(response.body.empty() ? nullptr : response.body.data(),
                                      static_cast<UINT>(response.body.size()));
    ComPtr<wv2::ICoreWebView2WebResourceResponse> reply;
    if (SUCCEEDED(alive->environment()->CreateWebResourceResponse(stream.get(), response.status,
                                                                  reason_phrase(response.status),
                                                                  headers.c_str(), reply.put()))) {
      args->put_Response(reply.get());
    }
    deferral->Complete();
  }
};

// Shared by the responder's copies; the last one to go decides whether to park the request.
struct PendingHolder {
  std::shared_ptr<PendingResponse> pending;
  ~PendingHolder() {
    if (pending->answered) return;
    if (auto alive = pending->host.lock()) alive->park(pending);
  }
};

}  // namespace

void forward_scheme_request(const std::shared_ptr<WebViewHost>& host,
                            std::shared_ptr<bridge::PageConnection> page, WindowEvents& events,
                            wv2::ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  auto pending = std::make_shared<PendingResponse>();
  pending->args = ComPtr<wv2::ICoreWebView2WebResourceRequestedEventArgs>::share(args);
  if (FAILED(args->GetDeferral(pending->deferral.put())) || !pending->deferral) return;
  pending->host = host;

  auto holder = std::make_shared<PendingHolder>(PendingHolder{pending});
  WinSchemeRequest view(std::move(request));
  if (!events.scheme_request) {
    pending->respond({500, {{"Content-Type", "text/plain"}}, {}});
    return;
  }
  events.scheme_request(std::move(page), view, [holder](bridge::SchemeResponse response) {
    if (!holder->pending->answered) holder->pending->respond(response);
  });
}

}  // namespace quillora::shell::win
