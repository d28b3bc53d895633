#include "policy/label_pattern.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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
// (unterminated brackets, reversed ranges, trailing backslash, character classes) are left
// out by design. Labels and patterns are ASCII here: in the C locale fnmatch compares bytes,
// while our matcher compares UTF-8 characters.
int expect_agreement_with_fnmatch(const std::string& pattern_text,
                                  const std::vector<std::string>& labels) {
  const Result<LabelPattern> pattern = LabelPattern::compile(pattern_text);
  if (!pattern) return 0;
  for (const std::string& label : labels) {
    const bool expected = fnmatch(pattern_text.c_str(), label.c_str(), 0) == 0;
    EXPECT_EQ(pattern->matches(label), expected)
        << "pattern \"" << pattern_text << "\" label \"" << label << "\"";
    if (pattern->matches(label) != expected) return -1;
  }
  return 1;
}

std::string pick(std::mt19937_64& random, std::string_view from, std::size_t max_length) {
  std::string out(random() % (max_length + 1), ' ');
  for (char& c : out) c = from[random() % from.size()];
  return out;
}

// Random strings over small alphabets rich in special characters: finds disagreements in how
// the two read odd spellings.
TEST(PolicyLabelPattern, AgreesWithFnmatchOnRandomText) {
  struct Alphabets {
    std::string_view pattern;
    std::string_view label;
  };
  const Alphabets alphabets[] = {
      {"*?[]!^-abc/.\\", "abc/.-]![^*?"},
      {"*?[]!-aAzZ09_\\", "aAzZ09_-b5Q"},
      {"[]-!^\\ab", "ab-]^!\\"},
  };
  std::mt19937_64 random(20261215);
  for (const Alphabets& a : alphabets) {
    int compared_patterns = 0;
    for (int i = 0; i < 20000; ++i) {
      std::vector<std::string> labels;
      for (int j = 0; j < 16; ++j) labels.push_back(pick(random, a.label, 7));
      const int outcome = expect_agreement_with_fnmatch(pick(random, a.pattern, 8), labels);
      ASSERT_GE(outcome, 0);
      compared_patterns += outcome;
    }
    // The generator must exercise the matcher, not only the compiler's refusals.
    EXPECT_GT(compared_patterns, 5000) << a.pattern;
  }
}

// Patterns assembled from well-formed pieces, so that bracket expressions (sets, ranges,
// negation with '!' and '^', ']' first, '-' first or last, escapes inside) compile often.
std::string generated_pattern(std::mt19937_64& random) {
  static constexpr std::string_view kMembers = "abcxyz019-]^!*?.";
  const auto member = [&] {
    const char c = kMembers[random() % kMembers.size()];
    // ']' and '\\' need an escape inside a set; other members may get one anyway.
    if (c == ']' || random() % 6 == 0) return std::string("\\") + c;
    return std::string(1, c);
  };
  std::string out;
  const int pieces = 1 + static_cast<int>(random() % 5);
  for (int p = 0; p < pieces; ++p) {
    switch (random() % 6) {
      case 0:
        out += '*';
        break;
      case 1:
        out += '?';
        break;
      case 2:
        out += "abcxyz019-"[random() % 10];
        break;
      case 3:
        out += std::string("\\") + "*?[]\\a"[random() % 6];
        break;
      default: {
        out += '[';
        if (random() % 3 == 0) out += random() % 2 ? '!' : '^';
        if (random() % 5 == 0) out += ']';  // a member when it comes first
        if (random() % 6 == 0) out += '-';
        const int members = 1 + static_cast<int>(random() % 3);
        for (int m = 0; m < members; ++m) {
          out += member();
          if (random() % 2) out += '-' + member();  // a range, possibly reversed
        }
        if (random() % 6 == 0) out += '-';
        out += ']';
      }
    }
  }
  return out;
}

TEST(PolicyLabelPattern, AgreesWithFnmatchOnBracketExpressions) {
  std::mt19937_64 random(84);
  int compared_patterns = 0;
  for (int i = 0; i < 20000; ++i) {
    std::vector<std::string> labels;
    for (int j = 0; j < 16; ++j) labels.push_back(pick(random, "abcxyz019-]^!*?.\\[", 6));
    const int outcome = expect_agreement_with_fnmatch(generated_pattern(random), labels);
    ASSERT_GE(outcome, 0);
    compared_patterns += outcome;
  }
  EXPECT_GT(compared_patterns, 10000);
}

}  // namespace
}  // namespace quillora::policy
