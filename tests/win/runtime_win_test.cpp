// Finding the WebView2 runtime: the version folder choice, the fixed-runtime variable, and the
// errors that end start-up when no usable runtime is there (the case under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "shell/win/runtime_win.h"

namespace quillora::shell::win {
namespace {

TEST(RuntimeDiscovery, PicksTheNewestVersionFolder) {
  struct Case {
    std::vector<std::wstring> names;
    std::optional<std::wstring> newest;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{L"SetupMetrics", L"Installer"}, std::nullopt},
      {{L"120.0.2210.91"}, L"120.0.2210.91"},
      // Numbers, not text: 99 < 120, 9 < 10.
      {{L"99.0.1150.30", L"120.0.2210.91", L"100.0.1185.36"}, L"120.0.2210.91"},
      {{L"120.0.2210.9", L"120.0.2210.10"}, L"120.0.2210.10"},
      {{L"120.0.2210", L"120.0.2210.0"}, L"120.0.2210.0"},
      // Not version numbers: empty parts, letters, signs.
      {{L"1..2", L".1", L"1.", L"1.2a", L"-1", L"1.0"}, L"1.0"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& name : c.names) shown += platform::to_utf8(name) + " ";
    EXPECT_EQ(newest_version(c.names), c.newest) << shown;
  }
}

// Sets WEBVIEW2_BROWSER_EXECUTABLE_FOLDER for one test.
class FixedRuntimeFolder {
 public:
  explicit FixedRuntimeFolder(const std::wstring& folder) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.c_str());
  }
  ~FixedRuntimeFolder() { SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr); }
};

std::wstring temp_folder(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + name;
}

TEST(RuntimeDiscovery, AFixedFolderWithoutTheRuntimeLibraryIsAnError) {
  const std::wstring folder = temp_folder(L"quillora-no-runtime");
  CreateDirectoryW(folder.c_str(), nullptr);
  FixedRuntimeFolder fixed(folder + L"\\");
  auto runtime = find_runtime();
  ASSERT_FALSE(runtime.ok());
  EXPECT_EQ(runtime.error(), "the WebView2 runtime folder " + platform::to_utf8(folder) +
                                 " named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER has no "
                                 "EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

TEST(RuntimeDiscovery, AFixedFolderIsUsedAsItIsAndALibraryThatCannotLoadIsAnError) {
  const std::wstring folder = temp_folder(L"quillora-broken-runtime");
  for (const wchar_t* part : {L"", L"\\EBWebView", L"\\EBWebView\\x64"}) {
    CreateDirectoryW((folder + part).c_str(), nullptr);
  }
  const std::wstring library = folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
  HANDLE file = CreateFileW(library.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "not a library", 13, &written, nullptr);
  CloseHandle(file);

  FixedRuntimeFolder fixed(folder);
  auto runtime = find_runtime();
  ASSERT_TRUE(runtime.ok()) << runtime.error();
  EXPECT_EQ(runtime->folder, folder);
  EXPECT_TRUE(runtime->fixed);

  bool called = false;
  auto started =
      create_environment(*runtime, std::nullopt, "--flag",
                         [&](Result<ComPtr<wv2::ICoreWebView2Environment>>) { called = true; });
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().rfind("cannot load " + platform::to_utf8(library) + ": ", 0), 0u)
      << started.error();
  EXPECT_FALSE(called);
}

TEST(RuntimeDiscovery, WithoutAnyRuntimeTheErrorSaysWhereItLooked) {
  // Wine ships no WebView2 runtime; on a Windows machine with one this case cannot arise.
  auto runtime = find_runtime();
  if (runtime.ok()) GTEST_SKIP() << "a WebView2 runtime is installed here";
  EXPECT_EQ(runtime.error().rfind("no WebView2 runtime is installed (looked for ", 0), 0u)
      << runtime.error();
  EXPECT_NE(runtime.error().find("\\Microsoft\\EdgeWebView\\Application"), std::string::npos)
      << runtime.error();
}

}  // namespace
}  // namespace quillora::shell::win
