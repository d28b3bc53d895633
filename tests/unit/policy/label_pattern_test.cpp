#include "policy/label_pattern.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quillora::policy {
namespace {

struct MatchCase {
  const char* pattern;
  const char* label;
  bool matches;
};

TEST(PolicyLabelPattern, MatchesWholeLabels) {
  const MatchCase cases[] = {
      {"main", "main", true},
      {"main", "Main", false},   // case-sensitive
      {"main", "main2", false},  // whole label
      {"main", "xmain", false},
      {"main", "", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"m*", "main", true},
      {"*n", "main", true},
      {"*a*", "main", true},
      {"m*n", "mn", true},
      {"m*n", "main-window", false},
      {"*-*-*", "a-b-c", true},
      {"*-*-*", "a-b", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"**", "x", true},
      {"?", "", false},
      {"?", "a", true},
      {"?", "ab", false},
      {"?ain", "main", true},
      {"????", "main", true},
      {"[mn]ain", "nain", true},
      {"[mn]ain", "pain", false},
      {"[a-c]", "b", true},
      {"[a-c]", "d", false},
      {"[!a-c]", "d", true},
      {"[!a-c]", "b", false},
      {"[^a-c]", "d", true},
      {"[]]", "]", true},
      {"[!]]", "a", true},
      {"[!]]", "]", false},
      {"[a-]", "-", true},
      {"[-a]", "-", true},
      {"[]-a]", "_", true},  // ']' .. 'a' is a range
      {"[[]", "[", true},
      {"[*?]", "*", true},
      {"[*?]", "a", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"[\\]]", "]", true},
      {"*/*", "a/b", true},      // '/' is ordinary
      {"?main", ".main", true},  // so is a leading '.'
      {"*", ".hidden", true},
      // Characters, not bytes.
      {"?", "\xC3\xA9", true},
      {"??", "\xC3\xA9", false},
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},
      {"[!\xC3\xA9]", "\xC3\xA8", true},
      {"[!\xC3\xA9]", "\xC3\xA9", false},
      // A stray byte is one character equal only to itself.
      {"?", "\xFF", true},
      {"\xFF", "\xFF", true},
      {"\xFF", "\xFE", false},
  };
  for (const MatchCase& c : cases) {
    const Result<LabelPattern> pattern = LabelPattern::compile(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
  }
}

TEST(PolicyLabelPattern, RejectsAmbiguousPatterns) {
  const char* const bad[] = {
      "[",           "[abc",          "[!",      "[!]",     "[]",     "main[", "[a-", "[z-a]",
      "[[:alpha:]]", "[a-[:alpha:]]", "[[.a.]]", "[[=a=]]", "main\\", "[\\",
  };
  for (const char* text : bad) {
    const Result<LabelPattern> pattern = LabelPattern::compile(text);
    ASSERT_FALSE(pattern.ok()) << text;
    EXPECT_NE(pattern.error().find(text), std::string::npos) << pattern.error();
  }
}

// Against glibc's fnmatch(3) with no flags, in the C locale: both must agree on every label
// for every pattern that compiles. Patterns fnmatch reads in its own way but we reject
// (unterminated brackets, reversed ranges, trailing backslash) are left out by design.
TEST(PolicyLabelPattern, AgreesWithFnmatch) {
  const std::string pattern_alphabet = "*?[]!^-abc/.\\";
  const std::string label_alphabet = "abc/.-]![^*?";
  std::mt19937_64 random(20261215);
  const auto pick = [&](const std::string& from, std::size_t max_length) {
    std::string out(random() % (max_length + 1), ' ');
    for (char& c : out) c = from[random() % from.size()];
    return out;
  };
  int compared_patterns = 0;
  for (int i = 0; i < 30000; ++i) {
    const std::string text = pick(pattern_alphabet, 8);
    const Result<LabelPattern> pattern = LabelPattern::compile(text);
    if (!pattern) continue;
    ++compared_patterns;
    for (int j = 0; j < 24; ++j) {
      const std::string label = pick(label_alphabet, 7);
      const bool expected = fnmatch(text.c_str(), label.c_str(), 0) == 0;
      ASSERT_EQ(pattern->matches(label), expected) << "pattern " << text << " label " << label;
    }
  }
  // The generator must exercise the matcher, not only the compiler's refusals.
  EXPECT_GT(compared_patterns, 10000);
}

}  // namespace
}  // namespace quillora::policy
