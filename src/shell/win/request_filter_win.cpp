/*
 * Registers a URI filter covering all resource contexts, using the widest call the web view
 * supports.
 */
#include "shell/win/request_filter_win.h"

#include "shell/win/com.h"

namespace quillora::shell::win {

HRESULT add_request_filter(wv2::ICoreWebView2* webview, LPCWSTR uri) {
  auto every_source =
      ComPtr<wv2::ICoreWebView2>::share(webview).query<wv2::ICoreWebView2_22>(wv2::kIidWebView22);
  // Empty when the web view lacks this interface; the base call below then applies.
  if (every_source) {
    return every_source->AddWebResourceRequestedFilterWithRequestSourceKinds(
        uri, wv2::kWebResourceContextAll, wv2::kWebResourceRequestSourceKindsAll);
  }
  return webview->AddWebResourceRequestedFilter(uri, wv2::kWebResourceContextAll);
}

}  // namespace quillora::shell::win
