// Long arrays of byte values read straight into bytes: the same values and the same failures
// as the plain JSON reader, with the bytes available without a node per number.
#include "bridge/byte_runs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bridge/args.h"
#include "bridge/json_text.h"
#include "bridge/message_decoder.h"
#include "fakes.h"

namespace quillora::bridge::testing {
namespace {

using nlohmann::json;

// "[v,v,...]" with `count` numbers cycling through 0..255, joined by `separator`.
std::string numbers(std::size_t count, std::string_view separator = ",", unsigned first = 0) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += separator;
    text += std::to_string((first + i) % 256);
  }
  return text + "]";
}

std::string long_run() { return numbers(kMinByteRun); }

TEST(ByteRuns, ReadTheSameValuesAsThePlainReader) {
  const std::string run = long_run();
  const std::string texts[] = {
      run,
      "{\"rgba\":" + run + ",\"width\":2}",
      "{\"a\":[" + run + "," + run + "],\"b\":{\"c\":" + run + "}}",
      numbers(kMinByteRun, " ,\n\t"),
      "[ " + run.substr(1, run.size() - 2) + " ]",
      numbers(kMinByteRun - 1),  // too short to be a run
      "[]",
      // Arrays that are not plain byte values stay arrays of numbers (or fail alike).
      "[" + std::string(run, 1, run.size() - 2) + ",256]",
      "[" + std::string(run, 1, run.size() - 2) + ",1.0]",
      "[" + std::string(run, 1, run.size() - 2) + ",-1]",
      "[" + std::string(run, 1, run.size() - 2) + ",1e2]",
      "[" + std::string(run, 1, run.size() - 2) + ",\"7\"]",
      "[" + std::string(run, 1, run.size() - 2) + ",null]",
      "[" + std::string(run, 1, run.size() - 2) + ",[1]]",
      // Text that looks like a run inside a string is text.
      "{\"s\":\"" + run + "\",\"t\":\"\\\"" + run + "\"}",
      // A page string holding U+0000 next to a run.
      "{\"s\":\"a\\u0000b\",\"r\":" + run + "}",
      // A repeated key keeps its last value, run or not.
      "{\"r\":" + run + ",\"r\":5}",
      "{\"r\":5,\"r\":" + run + "}",
      // Where only a string fits, the text is not JSON, with or without a run.
      "{" + run + ":1}",
      "{\"a\":1," + run + ":2}",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    auto plain = parse_json(text);
    auto read = parse_json_with_byte_runs(text);
    ASSERT_EQ(static_cast<bool>(read), static_cast<bool>(plain));
    if (!plain) {
      EXPECT_EQ(read.error(), plain.error());
      continue;
    }
    expand_byte_runs(*read);
    EXPECT_EQ(*read, *plain);
    EXPECT_FALSE(has_byte_runs(*read));
  }
}

TEST(ByteRuns, LongByteArraysBecomeRunsAndShortOnesStayNumbers) {
  auto read = parse_json_with_byte_runs("{\"long\":" + numbers(kMinByteRun, ",", 250) +
                                        ",\"short\":" + numbers(kMinByteRun - 1) + "}");
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE((*read)["long"].is_binary());
  const auto& bytes = (*read)["long"].get_binary();
  ASSERT_EQ(bytes.size(), kMinByteRun);
  EXPECT_EQ(bytes[0], 250);
  EXPECT_EQ(bytes[6], 0);
  EXPECT_EQ(bytes[kMinByteRun - 1], (250 + kMinByteRun - 1) % 256);
  EXPECT_TRUE((*read)["short"].is_array());
  EXPECT_TRUE(has_byte_runs(*read));
}

TEST(ByteRuns, FailuresKeepThePlainReadersMessages) {
  const std::string run = long_run();
  const std::string texts[] = {
      // The reader names the place in the page's text, after the run.
      "{\"rgba\":" + run + ",\"width\":tru}",
      "{\"rgba\":" + run + ",}",
      "[" + run + "," + run,
      // Nesting is counted on the text as sent: the run is the deepest level.
      std::string(kMaxJsonDepth - 1, '[') + run + std::string(kMaxJsonDepth - 1, ']'),
      std::string(kMaxJsonDepth, '[') + run + std::string(kMaxJsonDepth, ']'),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    auto plain = parse_json(text);
    auto read = parse_json_with_byte_runs(text);
    ASSERT_EQ(static_cast<bool>(read), static_cast<bool>(plain));
    if (!plain) {
      EXPECT_EQ(read.error(), plain.error());
    }
  }
  EXPECT_FALSE(parse_json_with_byte_runs(std::string(kMaxJsonDepth, '[') + run +
                                         std::string(kMaxJsonDepth, ']')));
}

BridgeRequest request_with_body(std::string_view text) {
  auto read = parse_json_with_byte_runs(text);
  EXPECT_TRUE(read) << read.error();
  return BridgeRequest{
      .command = "plugin:image|new",
      .page_url = *url::Url::parse(kLocalPage),
      .body = BridgeBody::from_json(std::move(*read)),
      .headers = {},
      .invoke_key = {},
  };
}

TEST(ByteRuns, ArgumentsSeeThePagesValuesAndTakeRunsAsBytes) {
  const std::string run = long_run();
  const std::string text = "{\"rgba\":" + run + ",\"nested\":{\"r\":" + run +
                           "},\"list\":" + numbers(3) + ",\"width\":2}";
  const BridgeRequest request = request_with_body(text);
  const Args args(request);
  auto taken = args.byte_list("rgba");
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(*taken, json::parse(run).get<Bytes>());
  auto small = args.byte_list("list");
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(*small, (Bytes{0, 1, 2}));
  EXPECT_EQ(*args.u64("width"), 2u);
  // Every other reader sees arrays of numbers, as the page sent them.
  EXPECT_EQ(**args.value("rgba"), json::parse(run));
  EXPECT_EQ(**args.value("nested"), json::parse("{\"r\":" + run + "}"));
  EXPECT_EQ(request.body.json(), json::parse(text));
  EXPECT_EQ(args.string("rgba").error(),
            "invalid args `rgba` for command `new`: invalid type: sequence, expected a borrowed "
            "string");
  EXPECT_EQ(args.byte_list("nested").error(),
            "invalid args `nested` for command `new`: invalid type: map, expected a sequence of "
            "bytes");
}

TEST(ByteRuns, PostedMessagesKeepRunsForThePayloadOnly) {
  const std::string run = long_run();
  auto message = json::parse(message_text("echo", run));
  message["__quilloraBytes"] = true;
  auto bytes = decode_message(message.dump());
  ASSERT_TRUE(bytes) << bytes.error();
  ASSERT_TRUE(bytes->body.is_bytes());
  EXPECT_EQ(bytes->body.bytes(), json::parse(run).get<Bytes>());

  // A run among the options is read as the page wrote it: an array, not a header text.
  auto headers =
      decode_message(message_text("greet", "{}", 1, 2, "{\"headers\":{\"x\":" + run + "}}"));
  ASSERT_FALSE(headers);
  EXPECT_EQ(headers.error(), "invalid type: sequence, expected a string");

  auto nested = decode_message(message_text("plugin:image|new", "{\"rgba\":" + run + "}"));
  ASSERT_TRUE(nested) << nested.error();
  ASSERT_NE(nested->body.member_bytes("rgba"), nullptr);
  EXPECT_EQ(nested->body.json(), json::parse("{\"rgba\":" + run + "}"));
}

}  // namespace
}  // namespace quillora::bridge::testing
