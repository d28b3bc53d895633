#include "shell/win/runtime_win.h"

#include <windows.h>
// windows.h first: the shell's headers rely on its types.
#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>

#include "platform/os_error.h"
#include "shell/win/com.h"
#include "shell/win/environment_options_win.h"

namespace quillora::shell::win {
namespace {

constexpr wchar_t kLibrary[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr wchar_t kFixedFolderVariable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
constexpr wchar_t kEvergreenFolder[] = L"\\Microsoft\\EdgeWebView\\Application";

// The runtime library's entry point behind the loader's CreateCoreWebView2EnvironmentWithOptions:
// the loader finds the runtime folder, loads this library from it and calls it with the
// profile folder, the options object and the completion handler. The first argument asks it
// to reuse a browser process already running for the same profile; the second says whether
// the runtime is the installed evergreen one (0) or a fixed-version folder (1).
using CreateEnvironmentInternal = HRESULT(STDAPICALLTYPE*)(
    bool reuse_running_browser, int runtime_kind, PCWSTR profile_folder, IUnknown* options,
    wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);
constexpr char kEntryPoint[] = "CreateWebViewEnvironmentWithOptionsInternal";

bool file_exists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::wstring> known_folder(const KNOWNFOLDERID& id) {
  wchar_t* path = nullptr;
  std::optional<std::wstring> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path != nullptr) folder = path;
  CoTaskMemFree(path);
  return folder;
}

std::vector<std::wstring> subfolders(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names.emplace_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// The parts of a version number, or nothing when `name` is not one.
std::optional<std::vector<unsigned long>> version_parts(const std::wstring& name) {
  std::vector<unsigned long> parts;
  std::size_t at = 0;
  while (true) {
    std::size_t end = name.find(L'.', at);
    std::wstring part = name.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
    if (part.empty() || part.size() > 9) return std::nullopt;
    for (wchar_t c : part) {
      if (c < L'0' || c > L'9') return std::nullopt;
    }
    parts.push_back(std::wcstoul(part.c_str(), nullptr, 10));
    if (end == std::wstring::npos) return parts;
    at = end + 1;
  }
}

// Where the installed evergreen runtime registers itself, per machine (HKLM, in the 32-bit
// view the installer writes) and per user (HKCU): its version and its folder.
constexpr wchar_t kRuntimeClientKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kRuntimeStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key_name, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, key_name, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::wstring> text;
  DWORD bytes = 0;
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) == ERROR_SUCCESS &&
      bytes >= sizeof(wchar_t)) {
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) ==
        ERROR_SUCCESS) {
      value.resize(wcsnlen(value.c_str(), value.size()));
      text = std::move(value);
    }
  }
  RegCloseKey(key);
  return text;
}

std::wstring without_trailing_separators(std::wstring folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

// The runtime registered under `root`: nothing when its version is missing or "0.0.0.0" (not
// installed) or when its folder does not hold the runtime library. The registered folder is
// the version folder itself or the folder that holds the version folders; both are tried.
std::optional<std::wstring> registered_runtime(HKEY root) {
  auto version = registry_text(root, kRuntimeClientKey, L"pv");
  if (!version || version->empty() || *version == L"0.0.0.0") return std::nullopt;
  auto folder = registry_text(root, kRuntimeStateKey, L"EBWebView");
  if (!folder || folder->empty()) return std::nullopt;
  std::wstring registered = without_trailing_separators(*folder);
  for (const std::wstring& candidate : {registered, registered + L"\\" + *version}) {
    if (file_exists(candidate + kLibrary)) return candidate;
  }
  return std::nullopt;
}

// The folder of this program's executable.
std::wstring executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/"));
}

// `folder` made absolute: a relative one is relative to the executable's folder, as the
// runtime's own loader takes it, not to the current directory.
std::wstring absolute_runtime_folder(const std::wstring& folder) {
  std::wstring joined =
      PathIsRelativeW(folder.c_str()) ? executable_folder() + L"\\" + folder : folder;
  DWORD needed = GetFullPathNameW(joined.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return joined;
  std::wstring full(needed, L'\0');
  full.resize(GetFullPathNameW(joined.c_str(), needed, full.data(), nullptr));
  return full;
}

}  // namespace

std::optional<std::wstring> newest_version(const std::vector<std::wstring>& names) {
  std::optional<std::wstring> best;
  std::vector<unsigned long> best_parts;
  for (const auto& name : names) {
    auto parts = version_parts(name);
    if (parts && (!best || *parts > best_parts)) {
      best = name;
      best_parts = std::move(*parts);
    }
  }
  return best;
}

Result<RuntimeLocation> find_runtime() {
  // A fixed-version runtime named by the environment wins, and is the only one tried.
  DWORD needed = GetEnvironmentVariableW(kFixedFolderVariable, nullptr, 0);
  if (needed > 1) {
    std::wstring folder(needed, L'\0');
    folder.resize(GetEnvironmentVariableW(kFixedFolderVariable, folder.data(), needed));
    folder = without_trailing_separators(absolute_runtime_folder(folder));
    if (!file_exists(folder + kLibrary)) {
      return make_error("the WebView2 runtime folder " + platform::to_utf8(folder) +
                        " named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER has no " +
                        platform::to_utf8(kLibrary + 1));
    }
    return RuntimeLocation{folder, true};
  }

  // The evergreen runtime where its installer registered it: machine-wide, then per user.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    if (auto folder = registered_runtime(root)) return RuntimeLocation{*folder, false};
  }

  // Else its version folders: machine-wide installs first (the 32-bit program folder is where
  // the installer puts it, also on 64-bit systems), then a per-user install.
  std::vector<std::wstring> searched;
  for (const KNOWNFOLDERID* root :
       {&FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFiles, &FOLDERID_LocalAppData}) {
    auto base = known_folder(*root);
    if (!base) continue;
    std::wstring application = *base + kEvergreenFolder;
    searched.push_back(application);
    std::vector<std::wstring> installed;
    for (auto& name : subfolders(application)) {
      if (file_exists(application + L"\\" + name + kLibrary)) installed.push_back(std::move(name));
    }
    if (auto version = newest_version(installed)) {
      return RuntimeLocation{application + L"\\" + *version, false};
    }
  }
  std::string places;
  for (const auto& folder : searched)
    places += (places.empty() ? "" : ", ") + platform::to_utf8(folder);
  return make_error(
      "no WebView2 runtime is installed (looked for <version>\\EBWebView\\x64\\"
      "EmbeddedBrowserWebView.dll in " +
      (places.empty() ? std::string("no program folder") : places) +
      "; WEBVIEW2_BROWSER_EXECUTABLE_FOLDER is not set)");
}

Result<void> create_environment(const RuntimeLocation& runtime,
                                const std::optional<std::string>& profile_folder,
                                const std::string& browser_arguments, EnvironmentReady ready) {
  const std::wstring library = runtime.folder + kLibrary;
  // The library's own folder is searched for what it depends on.
  HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    DWORD code = GetLastError();
    return make_error(platform::with_os_error(
        "cannot load " + platform::to_utf8(library) + ": " + platform::system_error_text(code),
        code));
  }
  auto create = reinterpret_cast<CreateEnvironmentInternal>(
      reinterpret_cast<void*>(GetProcAddress(module, kEntryPoint)));
  if (create == nullptr) {
    return make_error(platform::to_utf8(library) + " has no " + kEntryPoint +
                      "; the WebView2 runtime is too old or damaged");
  }

  auto options = make_environment_options(platform::to_utf16(browser_arguments));
  auto done = Callback<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                       wv2::ICoreWebView2Environment*>::
      make(wv2::kIidEnvironmentCompletedHandler,
           [ready = std::move(ready)](HRESULT result, wv2::ICoreWebView2Environment* environment) {
             if (FAILED(result) || environment == nullptr) {
               ready(make_error("the WebView2 environment could not be created: " +
                                describe_hresult(FAILED(result) ? result : E_POINTER)));
             } else {
               ready(ComPtr<wv2::ICoreWebView2Environment>::share(environment));
             }
             return S_OK;
           });
  const std::wstring folder = profile_folder ? platform::to_utf16(*profile_folder) : L"";
  HRESULT started = create(true, runtime.fixed ? 1 : 0, profile_folder ? folder.c_str() : nullptr,
                           options.get(), done.get());
  if (FAILED(started)) {
    return make_error("the WebView2 environment could not be created: " +
                      describe_hresult(started));
  }
  return {};
}

}  // namespace quillora::shell::win
