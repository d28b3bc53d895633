// Posted messages, fuzzed as text, through the whole bridge; and the argument decoder over
// whatever body a message decodes to.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "bridge/args.h"
#include "bridge/message_decoder.h"
#include "fuzz_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillora::bridge;
  using namespace quillora::bridge::fuzzing;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto decoded = decode_message(text);
  if (decoded) {
    static const auto page = quillora::url::Url::parse("http://127.0.0.1:1420/");
    BridgeRequest request{.command = decoded->command, .page_url = *page, .body = decoded->body};
    const Args args(request);
    (void)args.string("name");
    (void)args.u64("id");
    (void)args.i64("id");
    (void)args.number("n");
    (void)args.boolean("b");
    (void)args.string_list("list");
    (void)args.optional_string("path");
    (void)args.optional_u64("id");
    if (!decoded->body.is_bytes()) (void)describe_json_value(decoded->body.json());
  }
  fuzz_bridge().handle_message(fuzz_page(), text, "http://127.0.0.1:1420/");

  // The same text carrying the right key, so that it gets past the key check.
  if (decoded) {
    std::string keyed(text);
    auto parsed = nlohmann::json::parse(keyed, nullptr, false);
    if (parsed.is_object()) {
      parsed["__quilloraKey"] = std::string(kKey);
      if (!parsed.contains("__quilloraDocument"))
        parsed["__quilloraDocument"] = "http://127.0.0.1:1420/";
      fuzz_bridge().handle_message(fuzz_page(), parsed.dump(), "http://127.0.0.1:1420/");
    }
  }
  return 0;
}
