#include "platform/windows_quoting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quillora::platform {
namespace {

struct QuoteCase {
  std::string_view argument;
  std::string_view quoted;
};

TEST(WindowsQuoting, QuotesOneArgument) {
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"https://example.com/", R"("https://example.com/")"},
      {"a b\tc", "\"a b\tc\""},
      {R"(a"b)", R"("a\"b")"},
      {R"("")", R"("\"\"")"},
      // Backslashes stay single unless a quotation mark follows them.
      {R"(a\b)", R"("a\b")"},
      {R"(a\\b)", R"("a\\b")"},
      {R"(\\server\share)", R"("\\server\share")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(a\\"b)", R"("a\\\\\"b")"},
      // A run at the end stands before the closing mark.
      {R"(a\)", R"("a\\")"},
      {R"(a\\)", R"("a\\\\")"},
      {"\\", R"("\\")"},
      {"https://example.com/?q=\"1 2\"&x=\\", R"("https://example.com/?q=\"1 2\"&x=\\")"},
      {"https://\u00e9.example/\u4e2d", "\"https://\u00e9.example/\u4e2d\""},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << "argument: " << c.argument;
  }
}

// The arguments after the program name, split by the rules of the system's standard
// command-line parser (CommandLineToArgvW and the C runtime): white space separates
// arguments outside quotation marks; 2n backslashes before a quotation mark give n
// backslashes and the mark opens or closes quoting; 2n+1 give n backslashes and a literal
// mark; backslashes anywhere else are literal; "" inside quoting is a literal mark.
std::vector<std::string> split_windows_arguments(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::string argument;
    bool quoted = false;
    while (i < line.size()) {
      const char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        std::size_t end = i;
        while (end < line.size() && line[end] == '\\') ++end;
        const std::size_t run = end - i;
        if (end < line.size() && line[end] == '"') {
          argument.append(run / 2, '\\');
          if (run % 2 == 1) {
            argument += '"';
            ++end;
          }
        } else {
          argument.append(run, '\\');
        }
        i = end;
      } else if (c == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += c;
        ++i;
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

TEST(WindowsQuoting, SplitsBackToExactlyTheArgument) {
  constexpr std::string_view alphabet = "a \t\"\\/:";
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 14);
  for (int round = 0; round < 20000; ++round) {
    std::string argument;
    for (int n = length(random); n > 0; --n) argument += alphabet[pick(random)];
    const std::string quoted = quote_windows_argument(argument);
    const std::vector<std::string> split = split_windows_arguments(quoted);
    ASSERT_EQ(split, std::vector<std::string>{argument})
        << "argument: " << argument << "\nquoted: " << quoted;
  }
}

}  // namespace
}  // namespace quillora::platform
