// The parser against the web-platform-tests URL data, read from the files as they are.
//
// One test walks urltestdata.json, one walks toascii.json; every case is checked and every
// mismatch is reported with the case's input. Cases we knowingly fail are listed below with
// the reason, and the test also fails when one of them starts to pass, so the list stays true.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "url/ip_address.h"
#include "url/url.h"
#include "wpt_data.h"

namespace quillora::url {
namespace {

using nlohmann::json;

// Inputs of urltestdata.json that do not pass, with the reason. Empty: every case passes.
const std::map<std::string, std::string> kUrlTestDataExpectedFailures = {};

// Inputs of toascii.json that do not pass, with the reason. Empty: every case passes.
const std::map<std::string, std::string> kToAsciiExpectedFailures = {};

json load(const std::string& name) {
  int replaced = 0;
  json data = test_data::load_wpt_url_data(name, &replaced);
  if (replaced != 0)
    std::cout << name << ": " << replaced
              << " lone surrogates read as U+FFFD, as a page's USVString conversion does\n";
  return data;
}

// Inputs shown JSON-escaped, so control characters and spaces are visible.
std::string escaped(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The mismatches between what we parse and what the case expects; empty when it passes.
std::string check_url_case(const json& test) {
  const std::string input = test.at("input");
  std::optional<Url> url;
  if (test.at("base").is_null()) {
    url = Url::parse(input);
  } else {
    url = Url::parse(input, test.at("base").get<std::string>());
  }
  if (test.value("failure", false)) return url ? "parsed as " + escaped(url->href()) : "";
  if (!url) return "failed to parse";

  const std::pair<const char*, std::string> actual[] = {
      {"href", url->href()},         {"origin", url->origin()},     {"protocol", url->protocol()},
      {"username", url->username()}, {"password", url->password()}, {"host", url->host()},
      {"hostname", url->hostname()}, {"port", url->port()},         {"pathname", url->pathname()},
      {"search", url->search()},     {"hash", url->hash()},
  };
  std::string mismatches;
  for (const auto& [field, value] : actual) {
    if (!test.contains(field)) continue;  // "origin" is given only for some cases
    const std::string expected = test.at(field);
    if (value != expected)
      mismatches += std::string(" ") + field + ": " + escaped(value) + " != " + escaped(expected);
  }
  // Another property of a parsed address: its serialisation parses to itself.
  if (mismatches.empty()) {
    std::optional<Url> reparsed = Url::parse(url->href());
    if (!reparsed || reparsed->href() != url->href()) mismatches += " href does not reparse";
  }
  return mismatches;
}

// toascii.json as its own suite uses it: the input as the host of an https address.
std::string check_toascii_case(const json& test) {
  const std::string input = test.at("input");
  std::optional<Url> url = Url::parse("https://" + input + "/x");
  std::optional<std::string> ascii = domain_to_ascii(input);
  if (test.at("output").is_null()) {
    if (url) return "parsed as " + escaped(url->href());
    // A domain may convert and still fail as a host: "ي.1" ends in a number, so it has to be
    // an IPv4 address, and is not one.
    if (ascii && !ends_in_a_number(*ascii))
      return "domain_to_ascii gave " + escaped(*ascii) + " for a host that must fail";
    return "";
  }
  const std::string expected = test.at("output");
  if (!url) return "failed to parse";
  std::string mismatches;
  const std::pair<const char*, std::string> actual[] = {
      {"host", url->host()},
      {"hostname", url->hostname()},
      {"pathname", url->pathname()},
      {"href", url->href()},
  };
  const std::pair<const char*, std::string> wanted[] = {
      {"host", expected},
      {"hostname", expected},
      {"pathname", "/x"},
      {"href", "https://" + expected + "/x"},
  };
  for (std::size_t i = 0; i < std::size(actual); ++i) {
    if (actual[i].second != wanted[i].second)
      mismatches += std::string(" ") + actual[i].first + ": " + escaped(actual[i].second) +
                    " != " + escaped(wanted[i].second);
  }
  if (ascii != expected) mismatches += " domain_to_ascii: " + (ascii ? escaped(*ascii) : "failure");
  return mismatches;
}

// Runs `check` on every object of `data` (the strings are comments), failing the test on a
// mismatch, on an expected failure that passes, and on an expected failure the data lacks.
template <typename Check>
void walk(const char* file, const json& data,
          const std::map<std::string, std::string>& expected_failures, Check check) {
  int cases = 0;
  int passed = 0;
  int failed_as_expected = 0;
  std::set<std::string> inputs;
  for (const json& test : data) {
    if (!test.is_object()) continue;
    ++cases;
    const std::string input = test.at("input");
    inputs.insert(input);
    const std::string problem = check(test);
    const bool known = expected_failures.count(input) != 0;
    if (problem.empty()) {
      ++passed;
      if (known)
        ADD_FAILURE() << file << ": " << escaped(input)
                      << " passes now; remove it from the expected failures";
    } else if (known) {
      ++failed_as_expected;
    } else {
      const json& base = test.contains("base") ? test.at("base") : json();
      ADD_FAILURE() << file << ": input " << escaped(input)
                    << (base.is_string() ? " base " + escaped(base) : "") << ":" << problem;
    }
  }
  for (const auto& [input, reason] : expected_failures) {
    EXPECT_TRUE(inputs.count(input)) << file << ": expected failure " << escaped(input) << " ("
                                     << reason << ") is not in the data";
  }
  std::cout << file << ": " << passed << " of " << cases << " cases pass (" << failed_as_expected
            << " expected failures)\n";
}

TEST(UrlConformance, UrlTestData) {
  walk("urltestdata.json", load("urltestdata.json"), kUrlTestDataExpectedFailures, check_url_case);
}

TEST(UrlConformance, ToAscii) {
  walk("toascii.json", load("toascii.json"), kToAsciiExpectedFailures, check_toascii_case);
}

// The data's lone surrogates become U+FFFD, as a page's USVString conversion makes them; pairs
// and an escaped backslash followed by "uD800" stay as they are.
TEST(UrlConformance, LoneSurrogateEscapesReadAsReplacementCharacters) {
  const struct {
    std::string_view json_text;
    std::string_view expected;
    int replaced;
  } cases[] = {
      {R"(["\uD800"])", R"(["\uFFFD"])", 1},
      {R"(["\udfff x"])", R"(["\uFFFD x"])", 1},
      {R"(["\uD800\uD801\uDFFE"])", R"(["\uFFFD\uD801\uDFFE"])", 1},
      {R"(["\uDC00\uD800"])", R"(["\uFFFD\uFFFD"])", 2},
      {R"(["\uD83D\uDE00"])", R"(["\uD83D\uDE00"])", 0},
      {R"(["\\uD800"])", R"(["\\uD800"])", 0},
      {R"(["\uD800\u0041"])", R"(["\uFFFD\u0041"])", 1},
      {R"(["\uD8)", R"(["\uD8)", 0},  // cut short: left for the JSON reader to refuse
  };
  for (const auto& [json_text, expected, replaced] : cases) {
    int count = -1;
    EXPECT_EQ(test_data::replace_lone_surrogate_escapes(json_text, &count), expected) << json_text;
    EXPECT_EQ(count, replaced) << json_text;
  }
  EXPECT_EQ(json::parse(test_data::replace_lone_surrogate_escapes(R"(["a\uD800b"])"))[0],
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace quillora::url
