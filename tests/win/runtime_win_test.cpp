// Finding the WebView2 runtime: the version folder choice, the fixed-runtime variable, and the
// errors that end start-up when no usable runtime is there (the case under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "shell/win/runtime_win.h"

namespace quillora::shell::win {
namespace {

// Feeds newest_version lists of folder names and compares the optional it returns, which is empty
// when no name counts as a version. Where the shared parts are equal, the name with more parts is
// expected: 120.0.2210.0 over 120.0.2210.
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
    // The names are joined so that a failure shows which case it was.
    std::string shown;
    for (const auto& name : c.names) shown += platform::to_utf8(name) + " ";
    EXPECT_EQ(newest_version(c.names), c.newest) << shown;
  }
}

// Sets WEBVIEW2_BROWSER_EXECUTABLE_FOLDER for one test.
class FixedRuntimeFolder {
 public:
  // Changes the environment of the whole process, so an object must live until find_runtime has
  // read the variable, and two must not overlap: the first to go would clear the variable for
  // both.
  explicit FixedRuntimeFolder(const std::wstring& folder) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.c_str());
  }
  // A null value deletes the variable, so later tests start without a fixed folder.
  ~FixedRuntimeFolder() { SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr); }
};

// GetTempPathW ends its result with a backslash, so `name` is appended directly, and an empty name
// gives the temp folder itself.
std::wstring temp_folder(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + name;
}

// The folder exists but is empty, so the error must come from the missing library. The variable
// gets a trailing backslash while the expected message has none, which checks that find_runtime
// drops it.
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

// Separates finding from loading: find_runtime accepts a library file that merely exists, and
// create_environment is where its bad content shows.
TEST(RuntimeDiscovery, AFixedFolderIsUsedAsItIsAndALibraryThatCannotLoadIsAnError) {
  const std::wstring folder = temp_folder(L"quillora-broken-runtime");
  // CreateDirectoryW makes one level at a time, so the parents come first; the empty part stands
  // for the folder itself. Folders left by an earlier run do no harm, as the result is not
  // checked.
  for (const wchar_t* part : {L"", L"\\EBWebView", L"\\EBWebView\\x64"}) {
    CreateDirectoryW((folder + part).c_str(), nullptr);
  }
  const std::wstring library = folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
  HANDLE file = CreateFileW(library.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // 13 is the length of the text without its NUL.
  WriteFile(file, "not a library", 13, &written, nullptr);
  // The file was opened with share mode 0, so it must be closed before the load below; otherwise
  // the load would fail because the file is in use, not because of its content.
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
  // rfind with position 0 matches only at the start, so this is a prefix check. The reason after
  // the colon is left open.
  EXPECT_EQ(started.error().rfind("cannot load " + platform::to_utf8(library) + ": ", 0), 0u)
      << started.error();
  // The failure is told by the return value alone; the completion handler must not hear of it as
  // well.
  EXPECT_FALSE(called);
}

// Makes `folder`\EBWebView\x64\EmbeddedBrowserWebView.dll, a file that only has to exist.
void make_runtime_library(const std::wstring& folder) {
  std::wstring path = folder;
  // Makes `folder` and the two levels below it, but not its parent, which the caller must have
  // created.
  for (const wchar_t* part : {L"", L"\\EBWebView", L"\\EBWebView\\x64"}) {
    CreateDirectoryW((folder + part).c_str(), nullptr);
  }
  HANDLE file =
      CreateFileW((folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").c_str(), GENERIC_WRITE,
                  0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

// Cuts the path of the running test program at its last backslash, so C:\a\t.exe gives C:\a,
// without a trailing backslash.
std::wstring executable_folder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

// The runtime is placed beside the test program and the current directory is moved to the temp
// folder, so a lookup relative to the current directory would miss it.
TEST(RuntimeDiscovery, ARelativeFixedFolderIsRelativeToTheExecutablesFolder) {
  const std::wstring folder = executable_folder() + L"\\quillora-relative-runtime";
  make_runtime_library(folder);
  // The current directory must play no part.
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  SetCurrentDirectoryW(temp_folder(L"").c_str());
  // Both spellings must give the same absolute path, with the leading dot and the trailing
  // backslash gone. `fixed` ends with each pass, which clears the variable before the next.
  for (const wchar_t* named : {L"quillora-relative-runtime", L".\\quillora-relative-runtime\\"}) {
    FixedRuntimeFolder fixed(named);
    auto runtime = find_runtime();
    ASSERT_TRUE(runtime.ok()) << runtime.error();
    EXPECT_EQ(runtime->folder, folder) << platform::to_utf8(named);
    EXPECT_TRUE(runtime->fixed);
  }
  SetCurrentDirectoryW(previous);
}

// Registers an evergreen runtime the way its installer does, for one test: its version under
// Clients and its folder under ClientState, in the 32-bit view. A value left empty is not
// written.
class RegisteredRuntime {
 public:
  RegisteredRuntime(HKEY root, const std::wstring& version, const std::wstring& folder)
      : root_(root) {
    write(kClients, L"pv", version);
    write(kClientState, L"EBWebView", folder);
  }
  ~RegisteredRuntime() {
    // Uses the same 32-bit view as write, or the keys would not be found. A key that was never
    // written just makes the call fail, which is ignored. Parent keys stay.
    for (const wchar_t* key : {kClients, kClientState})
      RegDeleteKeyExW(root_, key, KEY_WOW64_32KEY, 0);
  }

 private:
  static constexpr wchar_t kClients[] =
      L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
  static constexpr wchar_t kClientState[] =
      L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

  // For an empty value the key is not created either. The check sits in this void function because
  // ASSERT macros return from it, which a constructor does not allow.
  void write(const wchar_t* key_name, const wchar_t* name, const std::wstring& value) {
    if (value.empty()) return;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root_, key_name, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the NUL: 120.0.2210.91 has 13 characters, so 14 * 2 = 28
    // bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }

  HKEY root_;
};

TEST(RuntimeDiscovery, TheRegisteredEvergreenRuntimeComesBeforeTheFolderScan) {
  const std::wstring version_folder = temp_folder(L"quillora-registered\\120.0.2210.91");
  const std::wstring application = temp_folder(L"quillora-registered");
  const std::wstring elsewhere = temp_folder(L"quillora-registered-elsewhere");
  // Must come before make_runtime_library(version_folder), which cannot create this parent.
  CreateDirectoryW(application.c_str(), nullptr);
  make_runtime_library(version_folder);
  make_runtime_library(elsewhere);
  CreateDirectoryW(temp_folder(L"quillora-registered-empty").c_str(), nullptr);

  struct Registration {
    HKEY root;
    std::wstring version;
    std::wstring folder;
  };
  struct Case {
    const char* what;
    std::vector<Registration> registered;
    std::optional<std::wstring> found;  // nothing: not the registered runtime
  };
  // In the second case the registered folder lacks the version, so the result is that folder
  // joined with the registered version. In the third, 120 per machine wins over 121 per user: the
  // root decides, not the higher number.
  const Case cases[] = {
      {"per user, the version folder",
       {{HKEY_CURRENT_USER, L"120.0.2210.91", version_folder}},
       version_folder},
      {"per machine, the folder of the version folders",
       {{HKEY_LOCAL_MACHINE, L"120.0.2210.91", application + L"\\"}},
       version_folder},
      {"per machine before per user",
       {{HKEY_LOCAL_MACHINE, L"120.0.2210.91", version_folder},
        {HKEY_CURRENT_USER, L"121.0.1.1", elsewhere}},
       version_folder},
      {"a per-machine entry without its version does not hide the per-user one",
       {{HKEY_LOCAL_MACHINE, L"", elsewhere},
        {HKEY_CURRENT_USER, L"120.0.2210.91", version_folder}},
       version_folder},
      {"version 0.0.0.0 is not installed",
       {{HKEY_CURRENT_USER, L"0.0.0.0", version_folder}},
       std::nullopt},
      {"no version", {{HKEY_CURRENT_USER, L"", version_folder}}, std::nullopt},
      {"a folder without the runtime library",
       {{HKEY_CURRENT_USER, L"120.0.2210.91", temp_folder(L"quillora-registered-empty")}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    // Held by pointer so that a growing vector moves no entry; destroying a moved-from copy would
    // delete its keys. The entries last until the end of the pass, then clear the registry for the
    // next case.
    std::vector<std::unique_ptr<RegisteredRuntime>> entries;
    for (const auto& r : c.registered) {
      entries.push_back(std::make_unique<RegisteredRuntime>(r.root, r.version, r.folder));
    }
    auto runtime = find_runtime();
    // With nothing expected, the registration must be passed over and the search must then fail
    // altogether.
    if (c.found) {
      ASSERT_TRUE(runtime.ok()) << c.what << ": " << runtime.error();
      EXPECT_EQ(runtime->folder, *c.found) << c.what;
      // `fixed` is kept for folders named by the variable.
      EXPECT_FALSE(runtime->fixed) << c.what;
    } else {
      // Wine has no runtime in the program folders either.
      EXPECT_FALSE(runtime.ok()) << c.what << ": " << platform::to_utf8(runtime->folder);
    }
  }
}

// Relies on the earlier tests having removed their variable and registry keys.
TEST(RuntimeDiscovery, WithoutAnyRuntimeTheErrorSaysWhereItLooked) {
  // Wine ships no WebView2 runtime; on a Windows machine with one this case cannot arise.
  auto runtime = find_runtime();
  if (runtime.ok()) GTEST_SKIP() << "a WebView2 runtime is installed here";
  EXPECT_EQ(runtime.error().rfind("no WebView2 runtime is installed (looked for ", 0), 0u)
      << runtime.error();
  // Only the tail of the path is compared, since what precedes it depends on the machine.
  EXPECT_NE(runtime.error().find("\\Microsoft\\EdgeWebView\\Application"), std::string::npos)
      << runtime.error();
}

}  // namespace
}  // namespace quillora::shell::win
