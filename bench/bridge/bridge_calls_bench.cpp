// The program's own work for one bridge call, without the engine: `greet` decoded, judged,
// dispatched and answered over each transport, the way the shell hands requests to the bridge.
// In the engine this is a few percent of a call; here it can be profiled on its own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "fakes.h"

namespace quillora::bridge::testing {
namespace {

class CountingAnswer final : public MessageAnswer {
 public:
  void send(std::string text) override { sent += text.size(); }
  std::size_t sent = 0;
};

void BM_GreetOverScheme(benchmark::State& state) {
  TestBridge t;
  FakeSchemeRequest request = FakeSchemeRequest::post("greet", R"({"name":"bench"})");
  for (auto _ : state) {
    auto response = t.scheme(request);
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_GreetOverScheme);

void BM_GreetOverMessage(benchmark::State& state) {
  TestBridge t;
  const std::string message = message_text("greet", R"({"name":"bench"})");
  auto answer = std::make_shared<CountingAnswer>();
  for (auto _ : state) {
    t.bridge->handle_message(t.page, message, kLocalPage, answer);
    t.run_posted();
  }
  benchmark::DoNotOptimize(answer->sent);
}
BENCHMARK(BM_GreetOverMessage);

}  // namespace
}  // namespace quillora::bridge::testing
