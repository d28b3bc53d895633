// Cutting a long base64 payload string out of a message before the JSON reader sees it.
#include "bridge/long_payload.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/base64.h"
#include "bridge/message_decoder.h"
#include "fakes.h"

namespace quillora::bridge::testing {
namespace {

const std::string kDigits(kMinCutPayload, 'A');

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A message text and whether its payload is cut out.
struct CutCase {
  std::string text;
  bool cut;
};

TEST(LongPayload, CutsOnlyALoneLongPayloadOfBase64Digits) {
  const std::string digits = kDigits + "+/9z==";
  const CutCase cases[] = {
      {R"({"cmd":"echo","payload":)" + in_quotes(digits) + R"(,"options":{"headers":{"a":"}"}}})",
       true},
      {" {\n\"payload\" : " + in_quotes(digits) + " } ", true},
      {R"({"a":[1,{"b":"\"]"}],"payload":)" + in_quotes(digits) + "}", true},
      // Shorter than worth cutting.
      {R"({"payload":)" + in_quotes(kDigits.substr(1)) + "}", false},
      // A character the reader would have to unescape or check.
      {R"({"payload":)" + in_quotes(kDigits + "\\u0041") + "}", false},
      {R"({"payload":)" + in_quotes(kDigits + "-") + "}", false},
      {R"({"payload":)" + in_quotes(kDigits + "\xC3\xA9") + "}", false},
      // A second payload, also one spelt with an escape, which the reader takes as the same.
      {R"({"payload":)" + in_quotes(digits) + R"(,"payload":1})", false},
      {R"({"payload":)" + in_quotes(digits) + R"(,"pay\u006coad":1})", false},
      // Another value, or no object.
      {R"({"payload":[)" + in_quotes(digits) + "]}", false},
      {"[" + in_quotes(digits) + "]", false},
      {in_quotes(digits), false},
      // Unfinished text: the reader says what is wrong.
      {R"({"payload":)" + in_quotes(digits), false},
      {R"({"payload":)" + in_quotes(digits) + ",}", false},
  };
  for (const auto& c : cases) {
    auto cut = cut_long_payload(c.text);
    EXPECT_EQ(cut.has_value(), c.cut) << c.text.substr(0, 40);
    if (!cut) continue;
    EXPECT_EQ(cut->payload, digits);
    // The text the reader gets is the message with an empty payload string.
    std::string expected = c.text;
    expected.replace(expected.find(digits), digits.size(), "");
    EXPECT_EQ(cut->text, expected);
  }
}

// Unchecked, a long payload string is cut whatever its characters; the rest of the rules hold.
TEST(LongPayload, UncheckedCutTakesAnyLongStringAsItStands) {
  const std::string escaped = kDigits + "\\u0041-\xC3\xA9";
  const CutCase cases[] = {
      {R"({"cmd":"echo","payload":)" + in_quotes(escaped) + "}", true},
      {R"({"payload":)" + in_quotes(escaped.substr(kMinCutPayload - 1)) + "}", false},
      {R"({"payload":)" + in_quotes(escaped) + R"(,"payload":1})", false},
      {R"({"payload":[)" + in_quotes(escaped) + "]}", false},
  };
  for (const auto& c : cases) {
    auto cut = cut_long_payload(c.text, CutCheck::kNone);
    EXPECT_EQ(cut.has_value(), c.cut) << c.text.substr(0, 40);
    if (cut) {
      EXPECT_EQ(cut->payload, escaped);
    }
  }
}

// A long payload with other characters than digits is read as the JSON reader reads it,
// escapes included, marked as base64 or not.
TEST(LongPayload, DecoderReadsOtherCharactersAsTheReaderDoes) {
  auto message = [](std::string_view payload_text, bool base64) {
    auto text = nlohmann::json::parse(message_text("greet", "{}"));
    text["payload"] = "@";
    if (base64) text["__quilloraBytes"] = "base64";
    std::string out = text.dump();
    out.replace(out.find("\"@\""), 3, in_quotes(payload_text));
    return out;
  };
  const std::string escaped = kDigits + "AAA\\u0041";  // the value ends in "AAAA"
  const std::string value = kDigits + "AAAA";

  auto as_text = decode_message(message(escaped, false));
  ASSERT_TRUE(as_text) << as_text.error();
  EXPECT_EQ(as_text->body.json(), value);
  auto as_bytes = decode_message(message(escaped, true));
  ASSERT_TRUE(as_bytes) << as_bytes.error();
  EXPECT_EQ(as_bytes->body.bytes(), from_base64(value).value());

  auto wrong = decode_message(message(kDigits + "-AAA", true));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "bytes payload: invalid value: character `-` at " +
                               std::to_string(kMinCutPayload) + ", expected a base64 digit");
}

// Whether the payload was cut or not, the decoder reads what the JSON reader would read.
TEST(LongPayload, DecoderReadsTheSameValueAndTheSameFaults) {
  Bytes bytes(kMinCutPayload);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
  const std::string digits = to_base64(bytes);
  auto message = [&](std::string_view marker) {
    auto text = nlohmann::json::parse(message_text("greet", "{}"));
    text["payload"] = digits;
    if (!marker.empty()) text["__quilloraBytes"] = marker;
    return text.dump();
  };
  ASSERT_TRUE(cut_long_payload(message("base64")));

  auto as_bytes = decode_message(message("base64"));
  ASSERT_TRUE(as_bytes) << as_bytes.error();
  EXPECT_EQ(as_bytes->body.bytes(), bytes);

  // Without the marker the digits are a JSON string like any other.
  auto as_text = decode_message(message(""));
  ASSERT_TRUE(as_text) << as_text.error();
  EXPECT_EQ(as_text->body.json(), digits);

  // A fault after the payload is named at its place in the page's text, as it is when the
  // same text is not cut (one digit changed to a character that is not cut).
  for (const std::string_view tail : {"x", "}", ",\"a\":"}) {
    const std::string faulty = message("base64") + std::string(tail);
    std::string uncut = faulty;
    uncut[uncut.find(digits)] = '-';
    ASSERT_FALSE(cut_long_payload(uncut));
    auto decoded = decode_message(faulty);
    ASSERT_FALSE(decoded) << tail;
    // The reader's message quotes what it last read, the changed digit included.
    std::string expected = decode_message(uncut).error();
    const std::string changed = "-" + digits.substr(1, 16);
    if (const auto at = expected.find(changed); at != std::string::npos) {
      expected.replace(at, changed.size(), digits.substr(0, 17));
    }
    EXPECT_EQ(decoded.error(), expected) << tail;
  }
}

}  // namespace
}  // namespace quillora::bridge::testing
