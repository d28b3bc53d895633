// The Windows platform layer, run under Wine (or Windows): random bytes, the local application
// data folder, named threads with a reserved stack, text conversion and the shell's open call.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "platform/open.h"
#include "platform/random.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace quillora::platform {
namespace {

TEST(Random, FillsBuffersWithFreshBytes) {
  std::vector<std::uint8_t> first(4096), second(4096);
  ASSERT_TRUE(fill_random(first).ok());
  ASSERT_TRUE(fill_random(second).ok());
  EXPECT_NE(first, second);
  // 4096 random bytes miss one of the 256 values with a chance of about 2^-14 in total.
  std::array<bool, 256> seen{};
  for (auto byte : first) seen[byte] = true;
  for (auto byte : second) seen[byte] = true;
  for (int value = 0; value < 256; ++value) EXPECT_TRUE(seen[value]) << value;
  EXPECT_TRUE(fill_random({}).ok());
}

TEST(LocalDataFolder, IsTheShellsLocalAppDataFolder) {
  auto folder = local_data_folder();
  ASSERT_TRUE(folder.has_value());
  // The system sets LOCALAPPDATA from the same known folder for every process.
  const wchar_t* expected = _wgetenv(L"LOCALAPPDATA");
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(*folder, to_utf8(expected));
  DWORD attributes = GetFileAttributesW(to_utf16(*folder).c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Text, ConvertsBetweenUtf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {"", L""},
      {"C:\\Users\\A B\\x.txt", L"C:\\Users\\A B\\x.txt"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xE6\x97\xA5\xE6\x9C\xAC",
       L"Gr\u00FC\u00DFe \u65E5\u672C"},
      {"\xF0\x9D\x84\x9E clef", L"\xD834\xDD1E clef"},  // beyond the BMP: a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_utf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(to_utf8(c.utf16), c.utf8) << c.utf8;
  }
  // Ill-formed input becomes U+FFFD in either direction.
  EXPECT_EQ(to_utf16("a\xFF"
                     "b"),
            L"a\uFFFDb");
  EXPECT_EQ(to_utf8(std::wstring(L"a") + wchar_t(0xD800) + L"b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Text, SystemErrorTextHasNoTrailingBlanks) {
  for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_NOT_ENOUGH_MEMORY}) {
    std::string text = system_error_text(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(text.back()))) << code << ": " << text;
  }
}

constexpr std::size_t kEightMiB = 8 * 1024 * 1024;

// Wine's ntdll exports its own version function; Windows' does not.
bool running_under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(NamedThread, RunsWithAReservedEightMiBStackAndItsName) {
  const std::string name = "generated Quillora context creation \xE2\x9C\x93";
  std::string seen_name;
  ULONG_PTR low = 0, high = 0;
  MEMORY_BASIC_INFORMATION bottom{};
  std::wstring description;
  auto thread = start_thread(name, kEightMiB, [&] {
    seen_name = current_thread_name();
    GetCurrentThreadStackLimits(&low, &high);
    VirtualQuery(reinterpret_cast<void*>(low), &bottom, sizeof(bottom));
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    auto get = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    PWSTR text = nullptr;
    if (get != nullptr && SUCCEEDED(get(GetCurrentThread(), &text))) {
      description = text;
      LocalFree(text);
    }
  });
  ASSERT_TRUE(thread.ok()) << thread.error();
  thread->join();

  EXPECT_EQ(seen_name, name);
  EXPECT_EQ(high - low, kEightMiB);
  // A reservation: the far end of the stack is address space only, not committed memory.
  // Wine commits every thread stack whole, so only Windows can show the difference.
  if (running_under_wine()) {
    RecordProperty("stack_commit", "not checked: Wine commits thread stacks whole");
  } else {
    EXPECT_EQ(bottom.State, static_cast<DWORD>(MEM_RESERVE));
  }
  if (!description.empty()) {
    EXPECT_EQ(to_utf8(description), name);
  }
}

TEST(NamedThread, JoinWaitsForTheBodyToEnd) {
  std::atomic<bool> finished = false;
  auto thread = start_thread("sleeper", kEightMiB, [&] {
    Sleep(200);
    finished = true;
  });
  ASSERT_TRUE(thread.ok()) << thread.error();
  thread->join();
  EXPECT_TRUE(finished);
}

TEST(NamedThread, ReportsTheSystemsReasonWhenTheStackCannotBeReserved) {
  // Far more address space than a process can reserve.
  auto thread = start_thread("too big", std::size_t{1} << 46, [] {});
  ASSERT_FALSE(thread.ok());
  EXPECT_TRUE(std::regex_match(thread.error(), std::regex(R"(\S.*\S \(os error [1-9][0-9]*\))")))
      << thread.error();
}

// The error of a failed open: the system's text for the code, then the code.
void expect_shell_io_error(const std::string& error) {
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      error, match, std::regex(R"(Scoped shell IO error: (.*\S) \(os error ([1-9][0-9]*)\))")))
      << error;
  EXPECT_EQ(match[1].str(), system_error_text(std::stoul(match[2].str()))) << error;
}

TEST(ShellOpen, FailuresCarryTheSystemsTextAndCode) {
  const std::string missing = "C:\\no such folder\\no such program.exe";
  Result<void> results[] = {
      open_with_program(missing, "https://example.com/"),
      open_with_default(missing),
      open_with_default("C:\\no such folder\\notes.txt"),
  };
  for (const auto& result : results) {
    ASSERT_FALSE(result.ok());
    expect_shell_io_error(result.error());
  }
}

// A file no program is associated with: the shell would ask the user which program to use (a
// dialog no one answers in a run from a worker). The call fails at once with the error text.
TEST(ShellOpen, AFileWithNoAssociatedProgramFailsWithoutADialog) {
  wchar_t temp[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring path = std::wstring(temp) + L"quillora-no-program.quillora-unknown-kind";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  Result<void> result = Result<void>{};
  std::thread worker([&] { result = open_with_default(to_utf8(path)); });
  worker.join();
  DeleteFileW(path.c_str());
  ASSERT_FALSE(result.ok());
  expect_shell_io_error(result.error());
}

}  // namespace
}  // namespace quillora::platform
