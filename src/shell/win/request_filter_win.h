// Registering an address with the web view's request interception.
// Internal to src/shell/win. REQUIRES: main thread.
#pragma once

#include "shell/win/webview2_api.h"

namespace quillora::shell::win {

// Asks `webview` to report every request for `uri` to its WebResourceRequested handlers: from
// every frame, cross-origin ones included, and from workers where the runtime can say so
// (ICoreWebView2_22); older runtimes offer only the main frame and its same-origin frames.
HRESULT add_request_filter(wv2::ICoreWebView2* webview, LPCWSTR uri);

}  // namespace quillora::shell::win
