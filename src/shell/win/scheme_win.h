// The bridge's scheme transport on WebView2: requests to http://ipc.localhost/ are intercepted
// (WebResourceRequested) and answered with a response built here. Internal to src/shell/win.
// REQUIRES: main thread.
#pragma once

#include <windows.h>
// windows.h first: objidl.h relies on its types.
#include <objidl.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "shell/backend.h"
#include "shell/win/webview2_api.h"

namespace quillora::shell::win {

class WebViewHost;

// The thread that owns the runtime's objects, and a thread-safe way to run work on it.
struct UiThread {
  DWORD thread = 0;
  std::function<void(std::function<void()>)> post;  // none: work stays where it is
};

// The address filter the web view reports requests for.
inline constexpr wchar_t kBridgeRequestFilter[] = L"http://ipc.localhost/*";

// Hands one intercepted request to the shell. The runtime waits (deferral) until the bridge
// answers; a request the bridge never answers stays pending until the host closes.
// The response headers as one text for CreateWebResourceResponse, which takes them delimited
// by newlines.
std::wstring response_header_text(const std::vector<std::pair<std::string, std::string>>& headers);

// Reads a request body to its end; none when it is longer than `limit` bytes. A failed read, or
// one that says the data is not there yet, fails the whole body: a body is never handed on cut
// short.
Result<std::optional<bridge::Bytes>> read_body(IStream* stream, std::size_t limit);

// Where an intercepted request's answer goes: the runtime's response object and deferral, kept
// apart so that the rules of answering can be tested without a runtime.
class ResponseChannel {
 public:
  virtual ~ResponseChannel() = default;
  // Builds the runtime's response and sets it on the request; false when the runtime refused.
  virtual bool put(int status, const std::wstring& reason, const std::wstring& headers,
                   const bridge::Bytes& body) = 0;
  // Lets the runtime go on with the request.
  virtual void complete() = 0;
};

// Answers the request with `response`. Returns false, with the request left waiting, when no
// response could be set at all: completing without one would send the request on to the network.
bool answer_request(ResponseChannel& channel, const bridge::SchemeResponse& response);

// A request that waits with no answer coming (it carried another invocation key).
class ParkedRequest {
 public:
  virtual ~ParkedRequest() = default;
  // Answers it with an error status; it is done afterwards.
  virtual void refuse() = 0;
};

// The parked requests of one web view, at most kLimit: a page that keeps sending such requests
// cannot make the list grow without bound. Released when the web view closes.
class ParkedRequests {
 public:
  static constexpr std::size_t kLimit = 256;
  void park(std::shared_ptr<ParkedRequest> request);
  void clear() { parked_.clear(); }
  std::size_t size() const { return parked_.size(); }

 private:
  std::deque<std::shared_ptr<ParkedRequest>> parked_;
};

void forward_scheme_request(const std::shared_ptr<WebViewHost>& host,
                            std::shared_ptr<bridge::PageConnection> page, WindowEvents& events,
                            wv2::ICoreWebView2WebResourceRequestedEventArgs* args);

}  // namespace quillora::shell::win
