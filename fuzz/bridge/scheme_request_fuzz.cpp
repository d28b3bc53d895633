// Scheme requests with fuzzed method, path, headers and body, through the whole bridge.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>

#include "common/ascii.h"
#include "fuzz_bridge.h"

namespace quillora::bridge::fuzzing {
namespace {

// A request held in memory. The target fills the public fields directly, and afterwards reads
// body_read_ to learn whether the bridge asked for the body.
class FuzzedRequest final : public SchemeRequest {
 public:
  std::string method() const override { return method_; }
  std::string path() const override { return path_; }
  // Names compare without regard to ASCII case and the first match wins, so a repeated header
  // shows its earliest value.
  std::optional<std::string> header(std::string_view name) const override {
    for (const auto& [key, value] : headers_) {
      if (equals_ignoring_ascii_case(key, name)) return value;
    }
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> headers() const override { return headers_; }
  std::optional<Bytes> body(std::size_t limit) override {
    // Set before the size check, so a body refused for its length still counts as read. A body of
    // exactly `limit` bytes is returned.
    body_read_ = true;
    if (body_.size() > limit) return std::nullopt;
    return body_;
  }

  std::string method_;
  std::string path_;
  std::vector<std::pair<std::string, std::string>> headers_;
  Bytes body_;
  bool body_read_ = false;
};

constexpr std::string_view kMethods[] = {"POST", "OPTIONS", "GET", "PUT", "post"};
constexpr std::string_view kHeaderNames[] = {
    "Content-Type",        "Origin", "Quillora-Callback", "Quillora-Error", "Quillora-Invoke-Key",
    "Quillora-Channel-Id", "X-Extra"};
// Percent-encoded commands: "/plugin%3Aapp%7Cname" stands for plugin:app|name, and the last path
// has no bar at all.
constexpr std::string_view kPaths[] = {"/greet", "/plugin%3Aapp%7Cname", "/plugin%3Atray%7Cnew",
                                       "/plugin%3A__bridge%7Cfetch", "/plugin%3Aapp"};

}  // namespace
}  // namespace quillora::bridge::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillora::bridge;
  using namespace quillora::bridge::fuzzing;
  // The order of the Consume calls is the input format: changing it gives saved inputs another
  // meaning.
  FuzzedDataProvider in(data, size);
  FuzzedRequest request;
  request.method_ = in.ConsumeBool() ? std::string(in.PickValueInArray(kMethods))
                                     : in.ConsumeRandomLengthString(8);
  request.path_ = in.ConsumeBool() ? std::string(in.PickValueInArray(kPaths))
                                   : in.ConsumeRandomLengthString(64);
  const bool right_key = in.ConsumeBool();
  if (right_key) request.headers_.emplace_back("Quillora-Invoke-Key", std::string(kKey));
  const int header_count = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < header_count; ++i) {
    std::string name = std::string(in.PickValueInArray(kHeaderNames));
    // Keeps the right key as the only key header. The name is already consumed, but no value is
    // taken for it.
    if (right_key && name == "Quillora-Invoke-Key") continue;
    request.headers_.emplace_back(std::move(name), in.ConsumeRandomLengthString(64));
  }
  // Takes all that is left, so it has to come after every other read.
  request.body_ = in.ConsumeRemainingBytes<std::uint8_t>();

  int responses = 0;
  fuzz_bridge().handle_scheme_request(fuzz_page(), request, [&](SchemeResponse) { ++responses; });
  // At most one answer. A request whose key header differs from the key never has its body
  // read, and gets no answer at all unless the header is not even text.
  if (responses > 1) std::abort();
  // Read through the same lookup the bridge is given, so with several key headers the first one is
  // judged.
  const auto key = request.header("Quillora-Invoke-Key");
  // The comparison is exact: "post" in lower case, or a request without the header, skips these
  // checks.
  if (request.method_ == "POST" && key && *key != kKey) {
    if (request.body_read_) std::abort();
    // Text means tabs and bytes 0x20 to 0x7E. An empty key passes too, as all_of is true for no
    // characters, so it must get no answer; a key holding byte 0x80 may get one.
    const bool text = std::all_of(key->begin(), key->end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
    });
    if (text && responses != 0) std::abort();
  }
  return 0;
}
