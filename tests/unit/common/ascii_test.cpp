#include "common/ascii.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(AsciiCase, FoldsOnlyTheAsciiLetters) {
  EXPECT_EQ(to_ascii_lower("Content-TYPE: Az"), "content-type: az");
  // The neighbours of the letter ranges and every byte above ASCII stay as they are.
  EXPECT_EQ(to_ascii_lower("@[`{"), "@[`{");
  EXPECT_EQ(to_ascii_lower("\xC3\x89\xC9\xE9"), "\xC3\x89\xC9\xE9");
  EXPECT_EQ(ascii_upper('q'), 'Q');
  EXPECT_EQ(ascii_upper('\xE9'), '\xE9');
  EXPECT_TRUE(is_ascii_letter('z'));
  EXPECT_FALSE(is_ascii_letter('\xC9'));
  EXPECT_FALSE(is_ascii_letter('['));
}

TEST(AsciiCase, ComparesIgnoringCase) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"Quillora-Invoke-Key", "quillora-invoke-key", true},
      {"%2E%2e", "%2e%2e", true},
      {"", "", true},
      {"key", "keys", false},
      {"\xC9", "\xE9", false},  // Latin-1 letters are not ASCII
      {"[", "{", false},
  };
  for (const Case& c : cases) EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.a;
}

}  // namespace
}  // namespace quillora
