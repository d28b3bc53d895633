/*
 * Runs SemanticVersion::parse over a table of texts it must accept and one of texts it must
 * reject. An accepted text has to give the expected parts and come back unchanged from
 * to_string(); a rejected one has to give a result that is not ok.
 */
#include "settings/semantic_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillora::settings {
namespace {

// expected lists major, minor and patch, then the pre-release identifiers, then the build
// identifiers.
struct ValidCase {
  std::string_view text;
  SemanticVersion expected;
};

TEST(SettingsSemanticVersion, ParsesValidVersionsAndWritesThemBack) {
  // Only the first hyphen after the patch number separates. In "1.2.3----RC-SNAPSHOT" the other
  // three belong to the identifier "---RC-SNAPSHOT".
  const ValidCase cases[] = {
      {"0.1.0", {0, 1, 0, {}, {}}},
      {"0.0.0", {0, 0, 0, {}, {}}},
      {"10.20.30", {10, 20, 30, {}, {}}},
      {"1.0.0-alpha", {1, 0, 0, {"alpha"}, {}}},
      {"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
      {"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
      {"1.0.0-x.7.z.92", {1, 0, 0, {"x", "7", "z", "92"}, {}}},
      {"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
      {"1.0.0-0alpha", {1, 0, 0, {"0alpha"}, {}}},  // not numeric, so a leading 0 is fine
      {"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
      {"1.0.0+001", {1, 0, 0, {}, {"001"}}},  // build identifiers may have leading zeros
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
      {"1.0.0+21AF26D3---117B344092BD", {1, 0, 0, {}, {"21AF26D3---117B344092BD"}}},
      {"1.2.3----RC-SNAPSHOT.12.9.1--.12+788",
       {1, 2, 3, {"---RC-SNAPSHOT", "12", "9", "1--", "12"}, {"788"}}},
      {"18446744073709551615.0.18446744073709551615",
       {18446744073709551615u, 0, 18446744073709551615u, {}, {}}},
  };
  for (const ValidCase& c : cases) {
    const Result<SemanticVersion> parsed = SemanticVersion::parse(c.text);
    // Ends the test on a failed parse, because the lines below dereference the result.
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.text;
    EXPECT_EQ(parsed->to_string(), c.text);
  }
}

TEST(SettingsSemanticVersion, RejectsInvalidVersions) {
  // The last entry gives its length, 6, so that the zero byte is part of the text; without it the
  // view would end at "1.2.3", which is valid.
  const std::string_view cases[] = {
      "",
      "1",
      "1.2",
      "1.2.3.4",
      "01.2.3",
      "1.02.3",
      "1.2.03",
      "1..3",
      ".1.2",
      "1.2.",
      "v1.2.3",
      " 1.2.3",
      "1.2.3 ",
      "+1.2.3",
      "-1.2.3",
      "1.2.3-",
      "1.2.3+",
      "1.2.3-+b",
      "1.2.3-a..b",
      "1.2.3-a.",
      "1.2.3+b..c",
      "1.2.3-01",
      "1.2.3-a.00",
      "1.2.3-a_b",
      "1.2.3+b+c",
      "1.2.3-é",
      "18446744073709551616.0.0",  // one past the 64-bit maximum
      "0.99999999999999999999.0",
      std::string_view("1.2.3\0", 6),
  };
  for (std::string_view text : cases) {
    const Result<SemanticVersion> parsed = SemanticVersion::parse(text);
    EXPECT_FALSE(parsed.ok()) << "accepted \"" << text << "\"";
  }
}

}  // namespace
}  // namespace quillora::settings
