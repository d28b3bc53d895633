#include "open/external_open_rule.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quillora::open {
namespace {

using namespace std::string_view_literals;

const ExternalOpenRule& rule() {
  static const ExternalOpenRule compiled = [] {
    auto made = ExternalOpenRule::compile();
    if (!made) throw std::runtime_error(made.error());
    return std::move(*made);
  }();
  return compiled;
}

struct RuleCase {
  std::string_view target;
  bool accepted;
};

TEST(ExternalOpenRule, AcceptsAndRefuses) {
  const RuleCase cases[] = {
      // A prefix and one word character are not enough; one more character of any kind is.
      {"https://a", false},
      {"http://a", false},
      {"mailto:a", false},
      {"tel:1", false},
      {"https://a/", true},
      {"http://ab", true},
      {"mailto:a@example.com", true},
      {"tel:12", true},
      {"tel:1-", true},
      {"https://example.com/path?q=1#f", true},
      // Prefixes are case-sensitive.
      {"HTTPS://example.com/", false},
      {"Https://example.com/", false},
      {"hTTp://example.com/", false},
      {"MAILTO:someone@example.com", false},
      {"Tel:12345", false},
      // The character after the prefix must be a word character.
      {"tel:+4930123456", false},
      {"tel:4930123456", true},
      {"mailto:?subject=hello", false},
      {"https://-example.com/", false},
      {"https://.example/", false},
      {"https:///etc/passwd", false},
      {"https:// example.com", false},
      // Other schemes, near misses and text without a scheme.
      {"file:///etc/passwd", false},
      {"ftp://example.com/file", false},
      {"javascript:alert(1)", false},
      {"example.com/page", false},
      {"//example.com/page", false},
      {"https:example.com", false},
      {"https:/example.com", false},
      {"httpss://example.com", false},
      {" https://example.com", false},
      {"", false},
      // Only a line feed fails to be "one more character"; anything may follow once the
      // start matches, line feeds included.
      {"https://a\nb", false},
      {"https://ab\n", true},
      {"https://ab\nfile:///etc/passwd", true},
      {"https://a\r", true},
      {"https://a\u0085", true},
      {"https://a\u2028", true},
      {"https://a\t", true},
      {"https://a "sv, true},
      {"https://a\0"sv, true},
      // Word characters in the Unicode sense: letters of any script, marks, decimal digits,
      // connector punctuation and the two join controls.
      {"https://\u00e9x", true},
      {"https://\u4e2d\u6587", true},
      {"https://\u0416x", true},
      {"mailto:\u00fcber@example.com", true},
      {"tel:\u0663\u0664", true},
      {"https://_x", true},
      {"https://\u203fx", true},
      {"https://\u0301x", true},
      {"https://\u200dx", true},
      {"https://\u200cx", true},
      {"https://\u216bx", true},
      {"https://\U0001d400x", true},
      {"https://a\U0001f600", true},
      // Symbols, other numbers, spaces and dashes are not word characters.
      {"https://\u20acx", false},
      {"https://\U0001f600x", false},
      {"https://\u00b2x", false},
      {"https://\u00bdx", false},
      {"https://\u00a0x", false},
      {"https://\u2014x", false},
      {"https://\u00a7x", false},
      // Text that is not UTF-8 is refused.
      {"https://ab\xff", false},
      {"https://\xc3x", false},
  };
  for (const RuleCase& c : cases) {
    EXPECT_EQ(rule().matches(c.target), c.accepted) << "target: \"" << c.target << "\"";
  }
}

TEST(ExternalOpenRule, ValidationErrorNamesThePattern) {
  EXPECT_EQ(validation_error_text(),
            "Scoped command argument at position 0 was found, but failed regex validation "
            "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+");
}

// An independent reading of the rule, written from its description rather than from the
// pattern: a target is accepted when it starts with one of the four prefixes, the first
// character after it is a word character, and a second character follows that is not a
// line feed.
bool is_word(UChar32 c) {
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
         (U_GET_GC_MASK(c) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0 ||
         u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL);
}

std::optional<std::vector<UChar32>> code_points(std::string_view text) {
  std::vector<UChar32> out;
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
    if (c < 0) return std::nullopt;
    out.push_back(c);
  }
  return out;
}

bool reference_accepts(std::string_view target) {
  const auto points = code_points(target);
  if (!points) return false;
  for (std::string_view prefix : {"http://"sv, "https://"sv, "mailto:"sv, "tel:"sv}) {
    if (!target.starts_with(prefix)) continue;
    const std::vector<UChar32> rest(points->begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                                    points->end());
    if (rest.size() >= 2 && is_word(rest[0]) && rest[1] != '\n') return true;
  }
  return false;
}

void append_utf8(std::string& out, UChar32 c) {
  uint8_t buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(buffer, length, U8_MAX_LENGTH, c, error);
  ASSERT_FALSE(error) << "cannot encode U+" << std::hex << c;
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

TEST(ExternalOpenRule, AgreesWithAnIndependentReading) {
  constexpr std::array prefixes{"https://"sv, "http://"sv, "mailto:"sv, "tel:"sv, "HTTP://"sv,
                                "tel"sv,      "http:/"sv,  "ftp://"sv,  ""sv};
  // Characters near every boundary of the rule, plus random code points of every plane.
  constexpr std::array<UChar32, 26> interesting{
      'a',  'Z',    '7',  '_',  '/',    '+',    '?',     '-',    '\n',
      '\r', ' ',    0,    0xe9, 0x301,  0x200c, 0x200d,  0x203f, 0x663,
      0xb2, 0x20ac, 0xa0, 0x85, 0x2028, 0x216b, 0x1d400, 0x1f600};
  std::mt19937 random(20261215);
  std::uniform_int_distribution<std::size_t> pick_prefix(0, prefixes.size() - 1);
  std::uniform_int_distribution<std::size_t> pick_interesting(0, interesting.size() - 1);
  std::uniform_int_distribution<int> pick_length(0, 4);
  std::uniform_int_distribution<UChar32> any_point(0, 0x10ffff);
  std::bernoulli_distribution use_any(0.25);
  for (int round = 0; round < 50000; ++round) {
    std::string target(prefixes[pick_prefix(random)]);
    for (int n = pick_length(random); n > 0; --n) {
      UChar32 c = use_any(random) ? any_point(random) : interesting[pick_interesting(random)];
      if (U_IS_SURROGATE(c)) c = 'x';
      append_utf8(target, c);
    }
    ASSERT_EQ(rule().matches(target), reference_accepts(target)) << "target: \"" << target << "\"";
  }
}

}  // namespace
}  // namespace quillora::open
