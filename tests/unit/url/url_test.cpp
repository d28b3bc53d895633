// What the web-platform-tests data cannot express: input that is not UTF-8 (the data is JSON
// text), the record accessors, and strict domain-to-ASCII.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "url/url.h"

namespace quillora::url {
namespace {

using namespace std::string_view_literals;

std::string href_or_failure(std::string_view input) {
  std::optional<Url> url = Url::parse(input);
  return url ? url->href() : "failure";
}

// Ill-formed UTF-8 reads as U+FFFD (%EF%BF%BD once encoded), one per maximal ill-formed
// subsequence, as a browser decodes it.
TEST(Url, InvalidUtf8ReadsAsReplacementCharacters) {
  constexpr std::string_view kFffd = "%EF%BF%BD";
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"http://a/\xFF", "http://a/" + std::string(kFffd)},
      {"http://a/\xE2\x82", "http://a/" + std::string(kFffd)},         // truncated at the end
      {"http://a/\xE2\x82x", "http://a/" + std::string(kFffd) + "x"},  // truncated before "x"
      {"http://a/\xC0\xAF", "http://a/" + std::string(kFffd) + std::string(kFffd)},  // overlong
      {"http://a/\xED\xA0\x80",  // a surrogate: three pieces
       "http://a/" + std::string(kFffd) + std::string(kFffd) + std::string(kFffd)},
      {"http://a/\xF4\x90\x80\x80x",  // above U+10FFFF
       "http://a/" + std::string(kFffd) + std::string(kFffd) + std::string(kFffd) +
           std::string(kFffd) + "x"},
      {"http://a/?\xFF#\xFF", "http://a/?" + std::string(kFffd) + "#" + std::string(kFffd)},
      {"sc://\xFF/", "sc://" + std::string(kFffd) + "/"},
      {"sc:\xFF", "sc:" + std::string(kFffd)},
      {"http://\xFF/", "failure"},       // U+FFFD is no domain character
      {"http://%FF/", "failure"},        // nor when it comes from percent-decoding
      {"http://a/%FF", "http://a/%FF"},  // encoded bytes stay as they are
      {"http://a/\0b"sv, "http://a/%00b"},
      {"\xFF\xFE"sv, "failure"},
      {"\xC3\xA9:x", "failure"},  // a scheme is ASCII
      {"http://\xC3\xA9.example/\xC3\xA9", "http://xn--9ca.example/%C3%A9"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(href_or_failure(input), expected) << "input bytes: " << testing::PrintToString(input);
  }
}

TEST(Url, RecordKeepsNoDefaultPort) {
  const std::optional<Url> explicit_default = Url::parse("HTTPS://Example.COM:443/a?b#c");
  const std::optional<Url> implicit_default = Url::parse("https://example.com/a?b#c");
  ASSERT_TRUE(explicit_default && implicit_default);
  EXPECT_EQ(*explicit_default, *implicit_default);
  EXPECT_EQ(explicit_default->port_number(), std::nullopt);
  EXPECT_EQ(explicit_default->scheme(), "https");

  const std::optional<Url> other_port = Url::parse("https://example.com:8443/a?b#c");
  ASSERT_TRUE(other_port);
  EXPECT_EQ(other_port->port_number(), 8443);
  EXPECT_NE(*other_port, *implicit_default);

  EXPECT_EQ(default_port("ws"), 80);
  EXPECT_EQ(default_port("wss"), 443);
  EXPECT_EQ(default_port("ftp"), 21);
  EXPECT_EQ(default_port("file"), std::nullopt);
  EXPECT_EQ(default_port("gopher"), std::nullopt);
}

TEST(Url, RecordShape) {
  const struct {
    std::string_view input;
    bool special;
    bool host;
    bool opaque_path;
  } cases[] = {
      {"https://a/b", true, true, false},     {"file:///c:/x", true, true, false},
      {"mailto:someone", false, false, true}, {"sc:/p/q", false, false, false},
      {"sc://h/p", false, true, false},       {"sc://", false, true, false},
  };
  for (const auto& [input, special, host, opaque_path] : cases) {
    const std::optional<Url> url = Url::parse(input);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->is_special(), special) << input;
    EXPECT_EQ(url->has_host(), host) << input;
    EXPECT_EQ(url->has_opaque_path(), opaque_path) << input;
  }
}

TEST(Url, RelativeToParsedBaseMatchesRelativeToText) {
  const std::optional<Url> base = Url::parse("https://h/dir/page?q#f");
  ASSERT_TRUE(base);
  for (std::string_view input : {"../x", "?y", "#z", "//other/", "/root", "", "x:y"}) {
    const std::optional<Url> from_record = Url::parse(input, &*base);
    const std::optional<Url> from_text = Url::parse(input, "https://h/dir/page?q#f"sv);
    ASSERT_TRUE(from_record && from_text) << input;
    EXPECT_EQ(*from_record, *from_text) << input;
  }
  EXPECT_FALSE(Url::parse("x", "not a base"sv));
}

// Where the Node.js of our machines (v20) answers otherwise, the standard's answer; the
// differential test leans on these being right when it puts a disagreement down to node.
TEST(Url, AnswersWhereNodeDeparts) {
  const struct {
    std::string_view input;
    std::string_view base;
    std::string expected;
  } cases[] = {
      {"1#x", "about:blank", "failure"},  // only a bare fragment resolves against an opaque path
      {"#x", "about:blank", "about:blank#x"},
      {"#x", "sc:sd?", "sc:sd?#x"},                    // the empty query stays
      {"http://example.com\xD8\xA7/", "", "failure"},  // the Bidi Rule
      {"http://\xD8\xA7.com/", "", "http://xn--mgb.com/"},
      {"..?", "sc://h/pa", "sc://h/?"},  // ".." at the end leaves an empty segment
      {"about:/..", "", "about:/"},
      {"http://a/b/.c/..", "", "http://a/b/"},
      {"http://a/.b/./c", "", "http://a/.b/c"},
      {"http://xn--abc-/", "", "failure"},              // Punycode that decodes to ASCII only
      {"\xC3\x9F", "file:///c:sds", "file:///%C3%9F"},  // "c:sds" is no drive letter
      {"\xC3\x9F", "file:///c:/sds", "file:///c:/%C3%9F"},
  };
  for (const auto& [input, base, expected] : cases) {
    const std::optional<Url> url = base.empty() ? Url::parse(input) : Url::parse(input, base);
    EXPECT_EQ(url ? url->href() : "failure", expected) << input << " against " << base;
  }
}

// Strict processing adds the DNS length limits and the STD3 character rules.
TEST(Url, DomainToAsciiStrictness) {
  const struct {
    std::string domain;
    std::optional<std::string> lenient;
    std::optional<std::string> strict;
  } cases[] = {
      {"Example.COM", "example.com", "example.com"},
      {"fa\xC3\x9F.de", "xn--fa-hia.de", "xn--fa-hia.de"},
      {"a..b", "a..b", std::nullopt},
      {"a_b.example", "a_b.example", std::nullopt},
      {std::string(64, 'a') + ".example", std::string(64, 'a') + ".example", std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"a%b", std::nullopt, std::nullopt},
      {"\xE2\x80\x8D.example", std::nullopt, std::nullopt},  // a lone joiner
  };
  for (const auto& [domain, lenient, strict] : cases) {
    EXPECT_EQ(domain_to_ascii(domain), lenient) << domain;
    EXPECT_EQ(domain_to_ascii(domain, true), strict) << domain;
  }
}

}  // namespace
}  // namespace quillora::url
