#include "shell/win/scheme_win.h"

#include <windows.h>
// windows.h first: shlwapi.h relies on its types.
#include <shlwapi.h>

#include <string>

#include "bridge/scheme_response.h"
#include "common/ascii.h"
#include "shell/win/com.h"
#include "shell/win/webview_win.h"

namespace quillora::shell::win {
namespace {

class WinSchemeRequest final : public bridge::SchemeRequest {
 public:
  WinSchemeRequest(ComPtr<wv2::ICoreWebView2WebResourceRequest> request,
                   std::shared_ptr<std::string> body_error)
      : request_(std::move(request)), body_error_(std::move(body_error)) {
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
      if (equals_ignoring_ascii_case(key, name)) return value;
    }
    return std::nullopt;
  }

  std::vector<std::pair<std::string, std::string>> headers() const override { return headers_; }

  std::optional<bridge::Bytes> body(std::size_t limit) override {
    ComPtr<IStream> stream;
    if (FAILED(request_->get_Content(stream.put())) || !stream) return bridge::Bytes{};
    auto bytes = read_body(stream.get(), limit);
    if (bytes) return std::move(*bytes);  // none when longer than the limit
    // Never a body cut short: the command sees none, and the request is answered with the
    // error whatever the command replies.
    *body_error_ = bytes.error();
    return bridge::Bytes{};
  }

 private:
  ComPtr<wv2::ICoreWebView2WebResourceRequest> request_;
  std::string method_;
  std::string uri_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::shared_ptr<std::string> body_error_;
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

}  // namespace

std::wstring response_header_text(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::wstring text;
  for (const auto& [name, value] : headers) {
    if (!text.empty()) text += L"\n";
    text += platform::to_utf16(name) + L": " + platform::to_utf16(value);
  }
  return text;
}

Result<std::optional<bridge::Bytes>> read_body(IStream* stream, std::size_t limit) {
  bridge::Bytes bytes;
  unsigned char chunk[64 * 1024];
  for (;;) {
    ULONG read = 0;
    HRESULT result = stream->Read(chunk, sizeof chunk, &read);
    // A failure, E_PENDING (the rest is not there yet) included, fails the body whole.
    if (FAILED(result)) {
      return make_error("the request body could not be read: " + describe_hresult(result));
    }
    if (read == 0) break;  // the end of the stream
    if (read > limit - bytes.size()) return std::optional<bridge::Bytes>();
    bytes.insert(bytes.end(), chunk, chunk + read);
    if (result == S_FALSE) break;  // the end, with the last bytes
  }
  return std::optional<bridge::Bytes>(std::move(bytes));
}

bool answer_request(ResponseChannel& channel, const bridge::SchemeResponse& response) {
  // When the runtime refuses the response, the bare error status is built instead: nothing in
  // it (headers, body) can be what it objected to.
  if (!channel.put(response.status, reason_phrase(response.status),
                   response_header_text(response.headers), response.body) &&
      !channel.put(500, reason_phrase(500), L"", {})) {
    return false;
  }
  channel.complete();
  return true;
}

void ParkedRequests::park(std::shared_ptr<ParkedRequest> request) {
  if (parked_.size() >= kLimit) {
    // Let go without an answer, it would go on to the network; it gets an error status.
    std::shared_ptr<ParkedRequest> oldest = std::move(parked_.front());
    parked_.pop_front();
    oldest->refuse();
  }
  parked_.push_back(std::move(request));
}

namespace {

// One intercepted request until it is answered. When the bridge drops it without an answer
// (another invocation key), it is parked with its host instead of being let go: completing the
// deferral without a response would send the request on to the network, and the page would
// see a failure instead of a pending request. Once answered, the runtime's objects are let go
// at once: nothing of an answered request stays in memory.
struct PendingResponse final : ResponseChannel, ParkedRequest {
  ComPtr<wv2::ICoreWebView2WebResourceRequestedEventArgs> args;
  ComPtr<wv2::ICoreWebView2Deferral> deferral;
  std::weak_ptr<WebViewHost> host;
  bool answered = false;

  void respond(const bridge::SchemeResponse& response) {
    if (answered) return;
    answered = answer_request(*this, response);
  }
  // An answered request is done: eviction has nothing left to answer.
  void refuse() override { respond(bridge::evicted_request_response()); }

  bool put(int status, const std::wstring& reason, const std::wstring& headers,
           const bridge::Bytes& body) override {
    auto alive = host.lock();
    if (!alive || alive->environment() == nullptr || !args) return false;
    ComPtr<IStream> stream;
    *stream.put() =
        SHCreateMemStream(body.empty() ? nullptr : body.data(), static_cast<UINT>(body.size()));
    ComPtr<wv2::ICoreWebView2WebResourceResponse> reply;
    if (FAILED(alive->environment()->CreateWebResourceResponse(stream.get(), status, reason.c_str(),
                                                               headers.c_str(), reply.put())) ||
        !reply) {
      return false;
    }
    return SUCCEEDED(args->put_Response(reply.get()));
  }
  // The runtime takes one Complete per deferral; afterwards the request's objects are released.
  void complete() override {
    if (!deferral) return;
    deferral->Complete();
    deferral.reset();
    args.reset();
  }
};

// The one owner of a PendingResponse for the bridge's responder and its copies; when the last
// copy goes, it decides whether the request is parked. It is built in place and is never
// copied or moved: a copy's temporary would decide (and park) at once.
class PendingHolder {
 public:
  PendingHolder(std::shared_ptr<PendingResponse> pending, UiThread ui)
      : pending_(std::move(pending)), ui_(std::move(ui)) {}
  PendingHolder(const PendingHolder&) = delete;
  PendingHolder& operator=(const PendingHolder&) = delete;

  // The responder may be dropped by the thread that replied. The runtime's objects are
  // released, and the host is asked to park, only on the UI thread.
  ~PendingHolder() {
    if (GetCurrentThreadId() == ui_.thread || !ui_.post) {
      settle(std::move(pending_));
    } else {
      ui_.post([pending = std::move(pending_)]() mutable { settle(std::move(pending)); });
    }
  }

  PendingResponse& pending() { return *pending_; }

 private:
  static void settle(std::shared_ptr<PendingResponse> pending) {
    if (pending->answered) return;
    if (auto alive = pending->host.lock()) alive->park(std::move(pending));
  }

  std::shared_ptr<PendingResponse> pending_;
  UiThread ui_;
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

  auto body_error = std::make_shared<std::string>();
  WinSchemeRequest view(std::move(request), body_error);
  if (!events.scheme_request) {
    pending->respond({500, {{"Content-Type", "text/plain"}}, {}});
    return;
  }
  auto holder = std::make_shared<PendingHolder>(std::move(pending), host->ui_thread());
  events.scheme_request(std::move(page), view,
                        [holder, body_error](bridge::SchemeResponse response) {
                          if (holder->pending().answered) return;
                          if (!body_error->empty()) {
                            response = bridge::plain_text_response(500, *body_error);
                          }
                          holder->pending().respond(response);
                        });
}

}  // namespace quillora::shell::win
