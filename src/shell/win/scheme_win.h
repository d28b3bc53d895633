// The bridge's scheme transport on WebView2: requests to http://ipc.localhost/ are intercepted
// (WebResourceRequested) and answered with a response built here. Internal to src/shell/win.
// REQUIRES: main thread.
#pragma once

#include <memory>

#include "shell/backend.h"
#include "shell/win/webview2_api.h"

namespace quillora::shell::win {

class WebViewHost;

// The address filter the web view reports requests for.
inline constexpr wchar_t kBridgeRequestFilter[] = L"http://ipc.localhost/*";

// Hands one intercepted request to the shell. The runtime waits (deferral) until the bridge
// answers; a request the bridge never answers stays pending until the host closes.
void forward_scheme_request(const std::shared_ptr<WebViewHost>& host,
                            std::shared_ptr<bridge::PageConnection> page, WindowEvents& events,
                            wv2::ICoreWebView2WebResourceRequestedEventArgs* args);

}  // namespace quillora::shell::win
