#include "shell/win/request_filter_win.h"

#include "shell/win/com.h"

namespace quillora::shell::win {

HRESULT add_request_filter(wv2::ICoreWebView2* webview, LPCWSTR uri) {
  return webview->AddWebResourceRequestedFilter(uri, wv2::kWebResourceContextAll);
}

}  // namespace quillora::shell::win
