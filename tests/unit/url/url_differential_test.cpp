// The parser against Node's WHATWG URL parser, on inputs made by mutating the conformance
// data's inputs with the characters parsers trip over.
//
// The mutations are deterministic, so a failure reproduces. All inputs go to one `node`
// process through a file; the test is skipped when node is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "wpt_data.h"

namespace quillora::url {
namespace {

using nlohmann::json;

constexpr std::size_t kCaseCount = 4000;
constexpr std::uint64_t kSeed = 20261215;

// Tokens inserted or substituted: delimiters, the characters with special rules, digits and
// hex markers for IP addresses, and non-ASCII text that domain processing maps or rejects.
constexpr std::string_view kAlphabet[] = {
    "%",
    "/",
    "\\",
    ":",
    "@",
    "[",
    "]",
    ".",
    "#",
    "?",
    " ",
    "\t",
    "0",
    "1",
    "9",
    "x",
    "A",
    "|",
    "^",
    "%2e",
    "%2F",
    "%41",
    "..",
    "//",
    "::",
    "0x",
    "xn--",
    "\xC3\xA9",
    "\xC3\x9F",
    "\xC2\xAD",
    "\xE3\x80\x82",
    "\xEF\xBC\x8E",
    "\xC4\xB0",
    "\xF0\x9F\x98\x80",
    "\xE2\x80\x8D",
    "\xD8\xA7",
    "\x01",
    "\x7F",
    "file:",
    "C:",
    "C|",
    "localhost",
    "[::1]",
    "255",
    "0.0.0.0",
};

// SplitMix64: tiny, and the same sequence on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

 private:
  std::uint64_t state_;
};

// The input as code points (each a UTF-8 sequence), so mutations never split one.
std::vector<std::string> code_points(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    while (i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
      ++length;
    out.emplace_back(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string mutate(std::string_view input, Random& random) {
  std::vector<std::string> units = code_points(input);
  const std::size_t mutations = 1 + random.below(3);
  for (std::size_t m = 0; m < mutations; ++m) {
    const std::string token(kAlphabet[random.below(std::size(kAlphabet))]);
    const std::size_t position = random.below(units.size() + 1);
    switch (random.below(3)) {
      case 0:
        units.insert(units.begin() + static_cast<std::ptrdiff_t>(position), token);
        break;
      case 1:
        if (position < units.size())
          units.erase(units.begin() + static_cast<std::ptrdiff_t>(position));
        break;
      default:
        if (position < units.size()) {
          units[position] = token;
        } else {
          units.push_back(token);
        }
        break;
    }
  }
  std::string out;
  for (const std::string& unit : units) out += unit;
  return out;
}

struct Case {
  std::string input;
  std::optional<std::string> base;
};

std::vector<Case> generate_cases(const json& data, std::uint64_t seed, std::size_t count) {
  std::vector<Case> sources;
  for (const json& test : data) {
    if (!test.is_object()) continue;
    Case source{test.at("input"), std::nullopt};
    if (test.at("base").is_string()) source.base = test.at("base").get<std::string>();
    sources.push_back(std::move(source));
  }

  Random random(seed);
  std::vector<Case> cases;
  cases.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Case& source = sources[random.below(sources.size())];
    Case mutated{mutate(source.input, random), source.base};
    // Now and then the same input without its base, or with a mutated base.
    const std::size_t variant = random.below(8);
    if (variant == 0) mutated.base.reset();
    if (variant == 1 && mutated.base) mutated.base = mutate(*mutated.base, random);
    cases.push_back(std::move(mutated));
  }
  return cases;
}

// Node's answers, in order; nothing when node could not be run. The inputs travel through a
// file named after this process, so two builds testing at once do not share it.
std::optional<json> run_node(const std::vector<Case>& cases) {
  json request = json::array();
  for (const Case& c : cases) request.push_back({c.input, c.base ? json(*c.base) : json()});
  const std::string request_path = ::testing::TempDir() + "url_differential_inputs_" +
                                   std::to_string(static_cast<long>(getpid())) + ".json";
  std::ofstream(request_path, std::ios::binary) << request.dump();

  const std::string script = std::string(QUILLORA_SOURCE_DIR) + "/tests/unit/url/node_url_parse.js";
  const std::string command = "node '" + script + "' '" + request_path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  int status = -1;
  if (pipe) {
    char chunk[65536];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
    status = pclose(pipe);
  }
  std::remove(request_path.c_str());
  if (status != 0) return std::nullopt;
  return json::parse(output, nullptr, /*allow_exceptions=*/false);
}

std::string escaped(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Whether `input` begins with a scheme ("x:", "a+b-c.d:"), after the leading controls and
// spaces the parser ignores.
bool starts_with_scheme(std::string_view input) {
  std::size_t i = 0;
  while (i < input.size() && static_cast<unsigned char>(input[i]) <= 0x20) ++i;
  if (i == input.size() || !std::isalpha(static_cast<unsigned char>(input[i]))) return false;
  for (++i; i < input.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(input[i]);
    if (c == ':') return true;
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// Hebrew, Arabic, Syriac, Thaana and N'Ko letters (U+0590 to U+07FF) are the right-to-left text
// the inputs carry; in UTF-8 their lead bytes are D6 to DF.
bool contains_right_to_left_letter(std::string_view text) {
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0xD6 && byte <= 0xDF) return true;
  }
  return false;
}

std::string without_right_to_left_letters(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0xD6 && byte <= 0xDF && i + 1 < text.size()) {
      ++i;  // and its continuation byte
      continue;
    }
    out += text[i];
  }
  return out;
}

// Places where the Node.js on the machine (v20, whose parser is Ada 2) departs from the URL
// Standard and from the web-platform-tests data, so a disagreement there is node's. Each rule
// is narrow: it recognises the one fault and nothing else, so any other disagreement fails.
struct NodeDeviation {
  const char* reason;
  bool (*applies)(const Case& c, const std::optional<Url>& ours, const std::string& node_href);
};

// The path part of an href: from the first "/" after the scheme's ":" (and the "//" of an
// authority) to the query or fragment.
std::string_view path_of(std::string_view href) {
  std::size_t start = href.find(':');
  if (start == std::string_view::npos) return {};
  ++start;
  if (href.substr(start).starts_with("//")) start = href.find('/', start + 2);
  if (start == std::string_view::npos) return {};
  const std::size_t end = href.find_first_of("?#", start);
  return href.substr(start, end == std::string_view::npos ? end : end - start);
}

bool has_dot_segment(std::string_view path) {
  for (std::string_view dots : {"/./", "/../"}) {
    if (path.find(dots) != std::string_view::npos) return true;
  }
  return path.ends_with("/.") || path.ends_with("/..");
}

// A label "xn--...-" with nothing after the Punycode delimiter: it decodes to ASCII only.
bool has_ascii_only_punycode_label(std::string_view href) {
  for (std::size_t at = href.find("xn--"); at != std::string_view::npos;
       at = href.find("xn--", at + 4)) {
    if (at == 0 || (href[at - 1] != '/' && href[at - 1] != '.')) continue;
    const std::size_t end = href.find_first_of("./?#:@", at);
    const std::string_view label = href.substr(at, end == std::string_view::npos ? end : end - at);
    if (label.size() > 4 && label.back() == '-') return true;
  }
  return false;
}

const NodeDeviation kNodeDeviations[] = {
    {"a reference that contains \"#\" but does not start with it is resolved against a base "
     "with an opaque path (\"1#x\" against \"about:blank\" gives \"about:blank/1#x\"); only a "
     "bare fragment may be",
     [](const Case& c, const std::optional<Url>& ours, const std::string& node_href) {
       if (ours || !c.base || starts_with_scheme(c.input)) return false;
       if (c.input.find('#') == std::string::npos) return false;
       const std::optional<Url> base = Url::parse(*c.base);
       return base && base->has_opaque_path() && node_href.starts_with(base->protocol());
     }},
    {"the Bidi Rule of UTS 46 (CheckBidi) is not applied, so a label that mixes left-to-right "
     "and right-to-left letters (\"example.comا\") is accepted, in the input or in the base",
     [](const Case& c, const std::optional<Url>& ours, const std::string& node_href) {
       if (ours) return false;
       if (c.base && contains_right_to_left_letter(*c.base) && !Url::parse(*c.base)) {
         // The base is what we refuse: without its right-to-left letters it parses.
         return Url::parse(without_right_to_left_letters(*c.base)).has_value();
       }
       if (!contains_right_to_left_letter(c.input)) return false;
       if (node_href.find("xn--") == std::string::npos) return false;
       // Our parser must refuse node's own answer too: the host is what it objects to.
       return !Url::parse(node_href).has_value();
     }},
    {"a \"..\" that ends the path of a non-special address leaves no empty segment (\"..?\" "
     "against \"sc://h/pa\" gives \"sc://h?\", not \"sc://h/?\"; \"about:/..\" gives \"about:\")",
     [](const Case&, const std::optional<Url>& ours, const std::string& node_href) {
       if (!ours || ours->is_special() || ours->pathname() != "/") return false;
       std::string without_slash = ours->href();
       const std::size_t slash = ours->protocol().size() + (ours->has_host() ? 2 : 0);
       const std::size_t path = without_slash.find('/', slash);
       if (path == std::string::npos) return false;
       without_slash.erase(path, 1);
       return node_href == without_slash;
     }},
    {"after a segment that starts with \".\" but is no dot segment, later \".\" and \"..\" "
     "segments are left in the path (\"http://a/b/.c/..\" stays as it is)",
     [](const Case&, const std::optional<Url>& ours, const std::string& node_href) {
       if (!ours || !has_dot_segment(path_of(node_href))) return false;
       // Resolving what node left gives our answer.
       const std::optional<Url> resolved = Url::parse(node_href);
       return resolved && resolved->href() == ours->href();
     }},
    {"a label \"xn--...-\" whose Punycode part is empty, so that it decodes to ASCII only, is "
     "accepted; UTS 46 refuses it",
     [](const Case&, const std::optional<Url>& ours, const std::string& node_href) {
       return !ours && has_ascii_only_punycode_label(node_href) &&
              !Url::parse(node_href).has_value();
     }},
    {"a bare fragment against a base with an opaque path and an empty query drops the query "
     "(\"#x\" against \"sc:sd?\" gives \"sc:sd#x\", not \"sc:sd?#x\")",
     [](const Case&, const std::optional<Url>& ours, const std::string& node_href) {
       if (!ours || !ours->has_opaque_path()) return false;
       std::string without_query = ours->href();
       const std::size_t empty_query = without_query.find("?#");
       if (empty_query == std::string::npos) return false;
       without_query.erase(empty_query, 1);
       return node_href == without_query;
     }},
    {"a file base whose first segment merely starts with a drive letter (\"file:///c:sds\") "
     "keeps that segment as if it were a drive when a relative path replaces the last one",
     [](const Case& c, const std::optional<Url>& ours, const std::string& node_href) {
       if (!ours || ours->scheme() != "file" || !c.base) return false;
       const std::optional<Url> base = Url::parse(*c.base);
       if (!base || base->scheme() != "file") return false;
       const std::string base_path = base->pathname();
       const std::string first = base_path.substr(0, base_path.find('/', 1));
       const bool drive_like = first.size() > 3 &&
                               std::isalpha(static_cast<unsigned char>(first[1])) &&
                               (first[2] == ':' || first[2] == '|');
       if (!drive_like) return false;
       std::string with_segment = ours->href();
       with_segment.insert(std::string("file://").size() + ours->hostname().size(), first);
       return node_href == with_segment;
     }},
};

// The fixed seed and count can be changed to explore: QUILLORA_URL_DIFFERENTIAL_SEED and
// QUILLORA_URL_DIFFERENTIAL_CASES.
std::uint64_t setting(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

TEST(UrlDifferential, AgreesWithNode) {
  if (std::system("node --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "node is not on PATH; the comparison with Node's URL parser is skipped";

  int replaced = 0;
  const json data = test_data::load_wpt_url_data("urltestdata.json", &replaced);
  const std::uint64_t seed = setting("QUILLORA_URL_DIFFERENTIAL_SEED", kSeed);
  const std::size_t count = setting("QUILLORA_URL_DIFFERENTIAL_CASES", kCaseCount);
  const std::vector<Case> cases = generate_cases(data, seed, count);
  const std::optional<json> node = run_node(cases);
  ASSERT_TRUE(node && node->is_array() && node->size() == cases.size())
      << "node did not answer for every input";

  std::size_t agreed = 0;
  std::size_t disagreed = 0;
  std::vector<std::size_t> deviations(std::size(kNodeDeviations));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::optional<Url> url =
        c.base ? Url::parse(c.input, std::string_view(*c.base)) : Url::parse(c.input);
    const json ours = url ? json(url->href()) : json();
    const json& theirs = (*node)[i];
    if (ours == theirs) {
      ++agreed;
      continue;
    }
    bool explained = false;
    if (theirs.is_string()) {
      for (std::size_t d = 0; d < std::size(kNodeDeviations) && !explained; ++d) {
        if (kNodeDeviations[d].applies(c, url, theirs.get<std::string>())) {
          ++deviations[d];
          explained = true;
        }
      }
    }
    if (explained) continue;
    ++disagreed;
    ADD_FAILURE() << "input " << escaped(c.input) << " base "
                  << (c.base ? escaped(*c.base) : "null") << ": ours " << ours.dump() << ", node "
                  << theirs.dump();
  }
  std::cout << "differential (seed " << seed << "): " << agreed << " of " << cases.size()
            << " inputs agree with node, " << disagreed << " disagree\n";
  for (std::size_t d = 0; d < std::size(kNodeDeviations); ++d) {
    std::cout << "  " << deviations[d]
              << " explained by node's known deviation: " << kNodeDeviations[d].reason << "\n";
  }
  if (replaced != 0)
    std::cout << "  urltestdata.json: " << replaced
              << " lone surrogates in its inputs read as U+FFFD, for both parsers\n";
}

}  // namespace
}  // namespace quillora::url
