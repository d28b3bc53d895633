// How the process ends and what it loads, seen from outside: this program is run again in a
// helper mode (wine_test_main.cpp) and its status and output are checked.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "platform/text.h"
#include "wine_test_support.h"

namespace quillora {
namespace {

using platform::to_utf8;

TEST(UncaughtException, EndsInTheFatalReportAndStatus101) {
  struct Case {
    const wchar_t* mode;
    std::string report;  // the start of the report's line
  };
  const Case cases[] = {
      // A thread of ours: its name and where the thread's top level caught it.
      {L"QUILLORA_THROW_IN_NAMED_THREAD",
       "fatal error in thread 'thrower' at src/platform/thread_win.cpp:"},
      // Anything else that ends in std::terminate, here a thread of the standard library.
      {L"QUILLORA_THROW_IN_STD_THREAD",
       "fatal error in thread '<unnamed>' at src/platform/thread_win.cpp:"},
  };
  for (const auto& c : cases) {
    auto finished = wine_test::run_own_mode(c.mode);
    EXPECT_EQ(finished.status, 101u) << to_utf8(c.mode) << "\n" << finished.errors;
    EXPECT_EQ(finished.errors.rfind(c.report, 0), 0u) << to_utf8(c.mode) << "\n" << finished.errors;
    EXPECT_NE(finished.errors.find(": thrown on purpose"), std::string::npos)
        << to_utf8(c.mode) << "\n"
        << finished.errors;
  }
}

std::wstring folder_of(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

bool same_path(std::wstring a, std::wstring b) {
  for (auto* text : {&a, &b}) {
    for (auto& c : *text) c = static_cast<wchar_t>(std::towlower(c));
  }
  return a == b;
}

// Removes a file at the end of the test.
struct RemovedAtEnd {
  std::wstring path;
  ~RemovedAtEnd() { DeleteFileW(path.c_str()); }
};

TEST(IcuLoading, TakesTheSystemsIcuNeverACopyBesideTheProgram) {
  // Any library named icu.dll beside the program; a copy of this program serves. One already
  // there (a build's own ICU for tests) serves as well and is left in place.
  const std::wstring planted = folder_of(wine_test::own_path()) + L"\\icu.dll";
  const bool already_there = GetFileAttributesW(planted.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!already_there) {
    ASSERT_TRUE(CopyFileW(wine_test::own_path().c_str(), planted.c_str(), TRUE));
  }
  RemovedAtEnd remove{already_there ? L"" : planted};

  auto finished = wine_test::run_own_mode(L"QUILLORA_LOAD_ICU");
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  if (finished.status == 0) {
    // The helper names the file it loaded.
    const std::wstring loaded = platform::to_utf16(finished.output);
    EXPECT_TRUE(same_path(folder_of(loaded), system)) << finished.output;
  } else {
    // No icu.dll in the system folder: the fatal report, as without a planted copy.
    EXPECT_EQ(finished.status, 101u) << finished.output << finished.errors;
    EXPECT_NE(finished.errors.find("cannot load icu.dll (ICU of Windows 10 version 1903 or later)"),
              std::string::npos)
        << finished.errors;
  }
}

}  // namespace
}  // namespace quillora
