// The parser against Node's WHATWG URL parser, on inputs made by mutating the conformance
// data's inputs with the characters parsers trip over.
//
// The mutations are deterministic, so a failure reproduces. All inputs go to one `node`
// process through a file; the test is skipped when node is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace quillora::url {
namespace {

using nlohmann::json;

constexpr int kCaseCount = 4000;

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

std::vector<Case> generate_cases() {
  const std::string path = std::string(QUILLORA_SOURCE_DIR) + "/tests/data/url/urltestdata.json";
  std::ifstream file(path, std::ios::binary);
  const json data = json::parse(file);
  std::vector<Case> sources;
  for (const json& test : data) {
    if (!test.is_object()) continue;
    Case source{test.at("input"), std::nullopt};
    if (test.at("base").is_string()) source.base = test.at("base").get<std::string>();
    sources.push_back(std::move(source));
  }

  Random random(20261215);
  std::vector<Case> cases;
  cases.reserve(kCaseCount);
  for (int i = 0; i < kCaseCount; ++i) {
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

// Node's answers, in order; nothing when node could not be run.
std::optional<json> run_node(const std::vector<Case>& cases) {
  json request = json::array();
  for (const Case& c : cases) request.push_back({c.input, c.base ? json(*c.base) : json()});
  const std::string request_path = testing::TempDir() + "url_differential_inputs.json";
  std::ofstream(request_path, std::ios::binary) << request.dump();

  const std::string script = std::string(QUILLORA_SOURCE_DIR) + "/tests/unit/url/node_url_parse.js";
  const std::string command = "node '" + script + "' '" + request_path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char chunk[65536];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  if (pclose(pipe) != 0) return std::nullopt;
  std::remove(request_path.c_str());
  return json::parse(output);
}

std::string escaped(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

TEST(UrlDifferential, AgreesWithNode) {
  if (std::system("node --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "node is not on PATH; the comparison with Node's URL parser is skipped";

  const std::vector<Case> cases = generate_cases();
  const std::optional<json> node = run_node(cases);
  ASSERT_TRUE(node && node->is_array() && node->size() == cases.size())
      << "node did not answer for every input";

  int agreed = 0;
  int disagreed = 0;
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
    ++disagreed;
    ADD_FAILURE() << "input " << escaped(c.input) << " base "
                  << (c.base ? escaped(*c.base) : "null") << ": ours " << ours.dump() << ", node "
                  << theirs.dump();
  }
  std::cout << "differential: " << agreed << " of " << cases.size() << " inputs agree with node"
            << (disagreed ? "" : "") << "\n";
}

}  // namespace
}  // namespace quillora::url
