// Which program open_with_program starts for a name of the OpenProgram table: one registered
// under App Paths, else one found on PATH; never one in the current folder, and never a batch
// file (cmd.exe would read the target with quoting rules of its own).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/open.h"
#include "platform/text.h"
#include "wine_test_support.h"

namespace quillora {
namespace {

using platform::to_utf8;
using wine_test::ScopedVariable;
using wine_test::ScratchFolder;

constexpr wchar_t kAppPaths[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

std::wstring current_path() {
  const wchar_t* path = _wgetenv(L"PATH");
  return path != nullptr ? path : L"";
}

void copy_of_this_program(const std::wstring& to) {
  ASSERT_TRUE(CopyFileW(wine_test::own_path().c_str(), to.c_str(), FALSE)) << to_utf8(to);
}

void write_text(const std::wstring& path, const std::string& text) {
  std::ofstream(std::filesystem::path(path), std::ios::binary) << text;
}

// Registers `program` under the user's App Paths for one test.
class AppPath {
 public:
  AppPath(const std::wstring& name, const std::wstring& program) : key_(kAppPaths + name) {
    EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), nullptr, REG_SZ, program.c_str(),
                              static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  ~AppPath() { RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str()); }

 private:
  std::wstring key_;
};

// A program's name that resolves nowhere fails as the system's "file not found".
std::string not_found() {
  return platform::shell_io_error(platform::system_error_text(ERROR_FILE_NOT_FOUND),
                                  ERROR_FILE_NOT_FOUND);
}

TEST(ProgramSearch, NeverStartsAProgramFromTheCurrentFolder) {
  ScratchFolder here;
  copy_of_this_program(here / L"quillora-planted.exe");
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(here.path().c_str()));
  // Relative entries of PATH name the current folder too.
  for (const std::wstring& path :
       {current_path(), L".;" + current_path(), L"quillora-nowhere;" + current_path()}) {
    ScopedVariable search(L"PATH", path);
    auto received = wine_test::arguments_received("quillora-planted", "https://example.com/");
    EXPECT_FALSE(received.ok()) << "the program in the current folder was started";
    if (!received.ok()) {
      EXPECT_EQ(received.error(), not_found());
    }
  }
  SetCurrentDirectoryW(previous);
}

TEST(ProgramSearch, StartsTheProgramOnPathOrRegisteredUnderAppPaths) {
  ScratchFolder bin, registered;
  copy_of_this_program(bin / L"quillora-on-path.exe");
  copy_of_this_program(registered / L"elsewhere.exe");
  ScopedVariable search(L"PATH", bin.path() + L";" + current_path());
  AppPath app(L"quillora-registered.exe", registered / L"elsewhere.exe");
  for (const char* name : {"quillora-on-path", "quillora-registered"}) {
    auto received = wine_test::arguments_received(name, "https://example.com/a b");
    ASSERT_TRUE(received.ok()) << name << ": " << received.error();
    EXPECT_EQ(*received, std::vector<std::string>{"https://example.com/a b"}) << name;
  }
  EXPECT_EQ(wine_test::arguments_received("quillora-not-anywhere", "x").error(), not_found());
}

TEST(ProgramSearch, RefusesBatchFiles) {
  ScratchFolder bin, registered;
  // A batch file would run every "&"-joined command of the target.
  const std::string script = "@echo off\r\necho %* > started.txt\r\n";
  write_text(bin / L"quillora-batch.cmd", script);
  write_text(bin / L"quillora-old-batch.bat", script);
  write_text(registered / L"tool.cmd", script);
  ScopedVariable search(L"PATH", bin.path() + L";" + current_path());
  AppPath app(L"quillora-registered-batch.exe", registered / L"tool.cmd");
  struct Case {
    const char* name;
    std::wstring file;
  };
  const Case cases[] = {
      {"quillora-batch", bin / L"quillora-batch.cmd"},
      {"quillora-old-batch", bin / L"quillora-old-batch.bat"},
      {"quillora-registered-batch", registered / L"tool.cmd"},
  };
  for (const auto& c : cases) {
    auto received = wine_test::arguments_received(c.name, "https://example.com/&calc");
    ASSERT_FALSE(received.ok()) << c.name;
    EXPECT_EQ(received.error(),
              platform::shell_io_error(to_utf8(c.file) +
                                           " is a batch file, which is never started: cmd.exe "
                                           "would read the address with quoting rules of its own",
                                       ERROR_BAD_EXE_FORMAT))
        << c.name;
  }
}

}  // namespace
}  // namespace quillora
