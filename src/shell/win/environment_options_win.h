// The options object the WebView2 runtime reads while it creates an environment.
// Internal to src/shell/win.
#pragma once

#include <string>

#include "shell/win/com.h"
#include "shell/win/webview2_api.h"

namespace quillora::shell::win {

// An options object that behaves like the SDK's own: a text property nobody set reads as a
// null pointer, and TargetCompatibleBrowserVersion reads as the runtime version the
// declarations follow (wv2::kTargetProductVersion), from which the runtime learns what this
// program expects of it. Only the additional browser arguments are set here.
ComPtr<wv2::ICoreWebView2EnvironmentOptions> make_environment_options(
    const std::wstring& browser_arguments);

}  // namespace quillora::shell::win
