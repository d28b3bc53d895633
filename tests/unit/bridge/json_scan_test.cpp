// Skipping string literals in JSON text: brackets and escaped quotes inside a string stay inside
// it, so the checks made before the reader see only the text's structure.
#include "bridge/json_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/json_text.h"

namespace quillora::bridge {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t npos = std::string_view::npos;

TEST(JsonScan, StringEnds) {
  const struct {
    std::string_view text;
    std::size_t open;
    std::size_t end;
  } cases[] = {
      {R"("")", 0, 2},
      {R"("abc")", 0, 5},
      {R"(["a","b"])", 1, 4},
      {R"(["a","b"])", 5, 8},
      {R"("a\"b")", 0, 6},         // escaped quote
      {R"("\"")", 0, 4},           // only an escaped quote
      {R"("\\")", 0, 4},           // "\\" before the quote: the quote ends the string
      {R"("\\\"")", 0, 6},         // "\\" then an escaped quote
      {R"("\\\\"x")", 0, 6},       // two "\\" before the quote
      {R"("a\"\\"")", 0, 7},       // escaped quote, then "\\" before the closing quote
      {R"("[{]}" ])", 0, 6},       // brackets inside
      {R"("\"[" ])", 0, 5},        // a bracket after an escaped quote is still inside
      {R"("\u0022")", 0, 8},       // a \u escape of a quote is six characters, not a quote
      {"\"\xE2\x80\xA8\"", 0, 5},  // bytes of multi-byte characters are plain content
      {"\"a\0b\""sv, 0, 5},        // so is a NUL byte
      {R"(")", 0, npos},           // unterminated: only the opening quote
      {R"("abc)", 0, npos},
      {R"("abc\")", 0, npos},  // the last quote is escaped
      {R"("abc\)", 0, npos},   // backslash at the end of the text
      {R"("\\\")", 0, npos},
      {R"("[1,2,3])", 0, npos},
  };
  for (const auto& [text, open, end] : cases) {
    EXPECT_EQ(json_string_end(text, open), end) << text << " from " << open;
  }
  // The same far from the opening quote, past the stretch that is looked at one by one.
  const std::string far(100, 'x');
  EXPECT_EQ(json_string_end("\"" + far + R"(\"[\\"])", 0), far.size() + 7);
  EXPECT_EQ(json_string_end("\"" + far + R"(\\\")", 0), npos);
  EXPECT_EQ(json_string_end("\"" + far + "\\", 0), npos);
}

// Against a walk one character at a time, on every text of up to 8 pieces: a quote, a
// backslash, a letter, and a long stretch of brackets (so that quotes fall both near to and far
// from where the search starts), from each quote in the text.
TEST(JsonScan, AgreesWithACharacterByCharacterWalk) {
  auto walked_end = [](std::string_view text, std::size_t open) {
    bool escaped = false;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
      if (escaped) {
        escaped = false;
      } else if (text[i] == '\\') {
        escaped = true;
      } else if (text[i] == '"') {
        return i + 1;
      }
    }
    return npos;
  };
  const std::string pieces[] = {"\"", "\\", "a", std::string(40, '[')};
  std::string text;
  for (std::size_t length = 1; length <= 8; ++length) {
    std::size_t count = 1;
    for (std::size_t i = 0; i < length; ++i) count *= std::size(pieces);
    for (std::size_t code = 0; code < count; ++code) {
      text.clear();
      for (std::size_t rest = code, i = 0; i < length; ++i, rest /= std::size(pieces)) {
        text += pieces[rest % std::size(pieces)];
      }
      for (std::size_t open = 0; open < text.size(); ++open) {
        if (text[open] != '"') continue;
        ASSERT_EQ(json_string_end(text, open), walked_end(text, open)) << text << " from " << open;
      }
    }
  }
}

TEST(JsonScan, BracketsInStringsAreNotNesting) {
  const std::string deep = std::string(kMaxJsonDepth + 1, '[');
  const std::string strings[] = {
      "\"" + deep + "\"",
      R"("\")" + deep + "\"",
      R"("\\\")" + deep + "\"",
  };
  for (const std::string& text : strings) {
    EXPECT_TRUE(json_nesting_within_limit("[" + text + "]", 0)) << text;
  }
  // A quote that does end the string leaves the brackets after it outside.
  EXPECT_FALSE(json_nesting_within_limit(R"(["\\")" + deep, 0));
  EXPECT_FALSE(json_nesting_within_limit(R"(["",")" + deep.substr(1) + "\"" + deep, 0));
}

}  // namespace
}  // namespace quillora::bridge
