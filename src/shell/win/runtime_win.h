// Finding the WebView2 runtime and starting an environment from it, without an SDK.
//
// The runtime is a folder holding EBWebView\x64\EmbeddedBrowserWebView.dll, found the way the
// runtime's own loader finds it: the folder named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER when
// that variable is set (a fixed-version runtime; a relative folder is relative to the
// executable's folder), else the installed evergreen runtime where its installer registered
// it (machine-wide, then per user), else the newest version folder under
// <Program Files (x86) | Program Files | LocalAppData>\Microsoft\EdgeWebView\Application\.
// Internal to src/shell/win. REQUIRES: main thread, COM initialised as single-threaded.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/win/com.h"
#include "shell/win/webview2_api.h"

namespace quillora::shell::win {

struct RuntimeLocation {
  std::wstring folder;  // the version folder
  bool fixed = false;   // named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
};

// The runtime this process would use, or an error saying where it looked.
Result<RuntimeLocation> find_runtime();

// The newest of `names` that is a version number ("120.0.2210.91": digits and dots, compared
// part by part as numbers); nothing when none is. Exposed for tests.
std::optional<std::wstring> newest_version(const std::vector<std::wstring>& names);

using EnvironmentReady = std::function<void(Result<ComPtr<wv2::ICoreWebView2Environment>>)>;

// Loads the runtime's library and asks it for an environment with `profile_folder` (none: the
// runtime's default) and `browser_arguments`. `ready` runs later, on this thread, from the
// message loop. An error returned here means `ready` will never run.
Result<void> create_environment(const RuntimeLocation& runtime,
                                const std::optional<std::string>& profile_folder,
                                const std::string& browser_arguments, EnvironmentReady ready);

}  // namespace quillora::shell::win
