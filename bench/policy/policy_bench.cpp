// The cost of judging one bridge request: the whole decision (classify the page, look the
// command up, build the answer) for an allowed key, a refused key and a remote page, and its
// two parts on their own.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "policy/access_policy.h"
#include "policy/label_pattern.h"
#include "policy/origin.h"
#include "url/url.h"

namespace {

using quillora::policy::AccessPolicy;
using quillora::policy::LabelPattern;
using quillora::policy::PolicyContext;

constexpr std::string_view kStart =
    "https://quillora.app/?utm_medium=desktop&utm_source=windows&utm_term=20261215a";

// A bad address stops the run with an exception, so a typing slip in a benchmark row can't be
// timed as if it were a page.
quillora::url::Url parse(std::string_view text) {
  std::optional<quillora::url::Url> parsed = quillora::url::Url::parse(text);
  if (!parsed) throw std::runtime_error("bench address does not parse");
  return *parsed;
}

// Built on the first call and then shared by every benchmark here. Later calls pay only for the
// check that the static exists.
const AccessPolicy& policy() {
  static const std::unique_ptr<AccessPolicy> instance =
      AccessPolicy::build(PolicyContext::for_main_address(parse(kStart)));
  return *instance;
}

void decide(benchmark::State& state, std::string_view command, std::string_view page_text) {
  // Parsed before the loop, so the cost of reading the address stays out of the figure.
  const quillora::url::Url page = parse(page_text);
  for (auto _ : state) {
    // DoNotOptimize keeps the compiler from dropping a decision whose result nobody reads.
    benchmark::DoNotOptimize(policy().decide(command, "main", "main", page));
  }
}

void BM_DecideAllowed(benchmark::State& state) {
  decide(state, "plugin:window|inner_size", "https://quillora.app/app/notes?id=42");
}
void BM_DecideRefused(benchmark::State& state) {
  // Same page as the allowed case and only the command differs, so the gap between the two figures
  // comes from the command.
  decide(state, "plugin:window|set_title", "https://quillora.app/app/notes?id=42");
}
void BM_DecideRemote(benchmark::State& state) {
  decide(state, "plugin:shell|open", "https://elsewhere.example/page");
}
void BM_DecideApplicationCommand(benchmark::State& state) {
  decide(state, "greet", "https://quillora.app/");
}
BENCHMARK(BM_DecideAllowed);
BENCHMARK(BM_DecideRefused);
BENCHMARK(BM_DecideRemote);
BENCHMARK(BM_DecideApplicationCommand);

// Classification alone, against the same context that decide() uses, so its figure can be set
// beside the whole decision.
void BM_ClassifyOrigin(benchmark::State& state, std::string_view page_text) {
  const quillora::url::Url page = parse(page_text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(quillora::policy::classify_origin(page, policy().context()));
  }
}
BENCHMARK_CAPTURE(BM_ClassifyOrigin, local, "https://quillora.app/app/notes?id=42");
BENCHMARK_CAPTURE(BM_ClassifyOrigin, asset_host, "http://asset.localhost:8080/index.html");
BENCHMARK_CAPTURE(BM_ClassifyOrigin, remote, "https://elsewhere.example/page");

void BM_LabelMatch(benchmark::State& state, std::string_view pattern_text, std::string_view label) {
  // Compiled once outside the loop: only matching is timed here, and BM_LabelCompile times the
  // other half.
  const LabelPattern pattern = LabelPattern::compile(pattern_text).value();
  for (auto _ : state) benchmark::DoNotOptimize(pattern.matches(label));
}
BENCHMARK_CAPTURE(BM_LabelMatch, main_exact, "main", "main");
BENCHMARK_CAPTURE(BM_LabelMatch, main_other, "main", "settings");
// By the usual glob rules the star takes "left", the set takes "x" and the question mark takes
// "7".
BENCHMARK_CAPTURE(BM_LabelMatch, stars_and_set, "panel-*-[a-z0-9]?", "panel-left-x7");
// Many stars against a label that almost matches: the backtracking worst case.
BENCHMARK_CAPTURE(BM_LabelMatch, star_backtracking, "*a*a*a*a*a*b", std::string(64, 'a'));

void BM_LabelCompile(benchmark::State& state, std::string_view pattern_text) {
  for (auto _ : state) benchmark::DoNotOptimize(LabelPattern::compile(pattern_text));
}
BENCHMARK_CAPTURE(BM_LabelCompile, main, "main");
// In usual glob syntax a "]" straight after "[" is a member, so the second set holds "]" and x to
// z.
BENCHMARK_CAPTURE(BM_LabelCompile, brackets, "panel-[!a-c]-[]x-z]*");

}  // namespace
