// quote_windows_argument against the system's own command-line splitter, and the whole way
// through open_with_program: the started program receives the target as one argument.
#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/windows_quoting.h"
#include "wine_test_support.h"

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
    const std::string quoted = platform::quote_windows_argument(target);
    ASSERT_EQ(split_command_line(quoted), std::vector<std::string>{target}) << quoted;
  }
}

TEST(WindowsArgumentQuoting, StartedProgramReceivesTheTargetUnchanged) {
  for (const std::string target : {
           "https://example.com/path with space/?q=\"quoted\"&r=a\\b#end\\",
           "C:\\Users\\J\xC3\xBCrgen\\My \"Files\"\\\\",
       }) {
    auto received = wine_test::arguments_received(to_utf8(wine_test::own_path()), target);
    ASSERT_TRUE(received.ok()) << received.error();
    EXPECT_EQ(*received, std::vector<std::string>{target});
  }
}

}  // namespace
}  // namespace quillora
