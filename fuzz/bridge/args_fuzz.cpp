// Argument decoding on any JSON value or bytes a page can send: every accessor either gives a
// value or an error in the "invalid args `<key>` for command `<command>`: ..." form. The
// reader with byte runs must give the plain reader's value, or its exact error.
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/args.h"
#include "bridge/byte_runs.h"
#include "bridge/json_text.h"

namespace {

using quillora::bridge::Args;
using quillora::bridge::BridgeBody;
using quillora::bridge::BridgeRequest;

constexpr std::string_view kPrefix = "invalid args `";

template <typename R>
void check(const R& result) {
  if (!result && result.error().rfind(kPrefix, 0) != 0) std::abort();
}

void decode_all(const BridgeRequest& request) {
  const Args args(request);
  for (const char* key : {"name", "path", "with", "rid", "x", "", "a\xff"}) {
    check(args.string(key));
    check(args.number(key));
    check(args.u64(key));
    check(args.i64(key));
    check(args.boolean(key));
    check(args.string_list(key));
    check(args.value(key));
    check(args.optional_string(key));
    check(args.optional_number(key));
    check(args.optional_u64(key));
    check(args.optional_boolean(key));
    check(args.byte_list(key));
    (void)args.optional_value(key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const auto page = quillora::url::Url::parse("http://127.0.0.1/");
  auto json = quillora::bridge::parse_json(text);
  auto with_runs = quillora::bridge::parse_json_with_byte_runs(text);
  if (static_cast<bool>(json) != static_cast<bool>(with_runs)) std::abort();
  if (!json && json.error() != with_runs.error()) std::abort();
  if (json) {
    nlohmann::json expanded = *with_runs;
    quillora::bridge::expand_byte_runs(expanded);
    if (expanded != *json) std::abort();
    const BridgeRequest runs{
        .command = "plugin:fuzz|args",
        .page_url = *page,
        .body = BridgeBody::from_json(std::move(*with_runs)),
    };
    decode_all(runs);
  }
  const BridgeRequest request{
      .command = "plugin:fuzz|args",
      .page_url = *page,
      .body = json ? BridgeBody::from_json(std::move(*json))
                   : BridgeBody::from_bytes({data, data + size}),
  };
  decode_all(request);
  return 0;
}
