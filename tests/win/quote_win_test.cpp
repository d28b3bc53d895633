// quote_windows_argument against the system's own command-line splitter, and the whole way
// through open_with_program: the started program receives the target as one argument.
#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "open/windows_quoting.h"
#include "platform/open.h"
#include "platform/text.h"

namespace quillora {
namespace {

using platform::to_utf16;
using platform::to_utf8;

// Arguments that the system splits into exactly one argument equal to `argument`?
std::vector<std::string> split_command_line(const std::string& arguments) {
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(to_utf16("program.exe " + arguments).c_str(), &count);
  std::vector<std::string> out;
  for (int i = 1; split != nullptr && i < count; ++i) out.push_back(to_utf8(split[i]));
  LocalFree(split);
  return out;
}

// Every text of up to six characters over the characters that matter to the splitter, and a
// letter and a non-ASCII one that must pass through untouched.
std::vector<std::string> generated_targets() {
  const std::string alphabet[] = {"\\", "\"", " ", "a", "\xC3\xA9"};
  std::vector<std::string> targets = {""};
  std::vector<std::string> previous = {""};
  for (int length = 1; length <= 6; ++length) {
    std::vector<std::string> next;
    for (const auto& prefix : previous) {
      for (const auto& c : alphabet) next.push_back(prefix + c);
    }
    targets.insert(targets.end(), next.begin(), next.end());
    previous = std::move(next);
  }
  return targets;
}

TEST(WindowsArgumentQuoting, SystemSplitterGivesBackEachTargetAsOneArgument) {
  std::vector<std::string> targets = generated_targets();
  targets.insert(targets.end(), {
                                    "https://example.com/a b?q=\"x\"#frag",
                                    "C:\\Program Files\\",
                                    "\\\\server\\share\\dir with space\\\\",
                                    "mailto:someone@example.com",
                                    "\t tab \t",
                                });
  for (const auto& target : targets) {
    const std::string quoted = open::quote_windows_argument(target);
    ASSERT_EQ(split_command_line(quoted), std::vector<std::string>{target}) << quoted;
  }
}

// Starts this test program through open_with_program, with the target as its parameters, and
// reads back the arguments it received.
std::vector<std::string> arguments_received_by_started_program(const std::string& target) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring out = std::wstring(temp) + L"quillora-open-arguments.bin";
  DeleteFileW(out.c_str());

  SetEnvironmentVariableW(L"QUILLORA_WRITE_ARGUMENTS_TO", out.c_str());
  Result<void> opened = platform::open_with_program(to_utf8(self), target);
  SetEnvironmentVariableW(L"QUILLORA_WRITE_ARGUMENTS_TO", nullptr);
  EXPECT_TRUE(opened.ok()) << opened.error();
  if (!opened.ok()) return {};

  // The started program runs on its own; wait for its answer, with a generous limit so a
  // program that never writes fails the test instead of hanging it.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (GetFileAttributesW(out.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "the started program wrote no arguments";
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ifstream file(std::filesystem::path(out), std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  file.close();
  DeleteFileW(out.c_str());
  std::vector<std::string> received;
  std::string text = content.str();
  for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
       start = end + 1) {
    received.push_back(text.substr(start, end - start));
  }
  return received;
}

TEST(WindowsArgumentQuoting, StartedProgramReceivesTheTargetUnchanged) {
  for (const std::string target : {
           "https://example.com/path with space/?q=\"quoted\"&r=a\\b#end\\",
           "C:\\Users\\J\xC3\xBCrgen\\My \"Files\"\\\\",
       }) {
    EXPECT_EQ(arguments_received_by_started_program(target), std::vector<std::string>{target});
  }
}

}  // namespace
}  // namespace quillora
