// Reading messages posted through the web view's message channel.
#include "bridge/message_decoder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bridge/base64.h"
#include "fakes.h"

namespace quillora::bridge::testing {
namespace {

// The error id 4294967295 is the largest value 32 unsigned bits can hold, so a decoder that went
// through a signed 32-bit number would fail here.
TEST(MessageDecoder, ReadsAMessageAsTheBootstrapWritesIt) {
  auto decoded = decode_message(
      message_text("plugin:app|name", R"({"a":[1,2]})", 7, 4294967295u,
                   R"({"headers":{"X-One":"1","x-two":"2"},"customProtocolIpcBlocked":true})"));
  // Stops the test on a failed decode, because the lines below dereference the result.
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->command, "plugin:app|name");
  EXPECT_EQ(decoded->callback, 7u);
  EXPECT_EQ(decoded->error, 4294967295u);
  ASSERT_FALSE(decoded->body.is_bytes());
  EXPECT_EQ(decoded->body.json(), nlohmann::json::parse(R"({"a":[1,2]})"));
  EXPECT_TRUE(decoded->scheme_blocked);
  EXPECT_EQ(decoded->invoke_key, kKey);
  const std::vector<std::pair<std::string, std::string>> headers = {{"X-One", "1"}, {"x-two", "2"}};
  // Compares names, values and order at once: header names keep the case the page gave them, so
  // "X-One" is not lowered.
  EXPECT_EQ(decoded->headers, headers);
}

// Three spellings of "no options" count the same as leaving the member out: null, an empty object,
// and an object whose headers are null. None of them is an error, and the blocked flag falls back
// to false.
TEST(MessageDecoder, OptionsMayBeAbsentOrNull) {
  for (std::string_view options : {"null", "{}", R"({"headers":null})"}) {
    auto decoded = decode_message(message_text("greet", "{}", 1, 2, options));
    ASSERT_TRUE(decoded) << options << ": " << decoded.error();
    EXPECT_FALSE(decoded->scheme_blocked);
    EXPECT_TRUE(decoded->headers.empty());
  }
  // message_text() writes an options member in every message, so the absent case has to be made by
  // erasing it.
  auto text = nlohmann::json::parse(message_text("greet", "{}"));
  text.erase("options");
  EXPECT_TRUE(decode_message(text.dump()));
}

TEST(MessageDecoder, BytesMarkerTurnsANumberArrayIntoRawBytes) {
  auto text = nlohmann::json::parse(message_text("greet", "[0,1,255]"));
  // The marker alone decides how the array is read. With true, each element has to be a whole
  // number from 0 to 255; 256 and -1 are refused in FailureTexts.
  text["__quilloraBytes"] = true;
  auto decoded = decode_message(text.dump());
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_TRUE(decoded->body.is_bytes());
  EXPECT_EQ(decoded->body.bytes(), (Bytes{0, 1, 255}));

  // Without the marker an array stays JSON.
  auto plain = decode_message(message_text("greet", "[0,1,255]"));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->body.is_bytes());
}

// The bootstrap's form: the bytes as base64 text, marked "base64".
TEST(MessageDecoder, Base64MarkerTurnsBase64TextIntoRawBytes) {
  // Four base64 digits carry three bytes, so "AAH+" gives 0, 1, 254, and the padded group "/w=="
  // adds the single byte 255. The empty string is valid too and gives a bytes body of length zero,
  // not a missing one.
  const std::pair<std::string_view, Bytes> cases[] = {
      {"", Bytes{}},
      {"AAH+/w==", Bytes{0, 1, 254, 255}},
      {"AAH+", Bytes{0, 1, 254}},
  };
  for (const auto& [base64, bytes] : cases) {
    auto text = nlohmann::json::parse(message_text("greet", "{}"));
    text["payload"] = base64;
    text["__quilloraBytes"] = "base64";
    auto decoded = decode_message(text.dump());
    ASSERT_TRUE(decoded) << base64 << ": " << decoded.error();
    ASSERT_TRUE(decoded->body.is_bytes());
    EXPECT_EQ(decoded->body.bytes(), bytes) << base64;
  }
  // A marker the bootstrap never writes leaves a string payload JSON, as it always did.
  for (const nlohmann::json& marker : {nlohmann::json(false), nlohmann::json(1)}) {
    // The payload is valid base64 on purpose of the comparison: "AAH+" would decode to three
    // bytes, so only the marker can keep it a string.
    auto text = nlohmann::json::parse(message_text("greet", R"("AAH+")"));
    text["__quilloraBytes"] = marker;
    auto decoded = decode_message(text.dump());
    ASSERT_TRUE(decoded) << marker;
    EXPECT_FALSE(decoded->body.is_bytes()) << marker;
  }
}

// Ten megabytes of bytes in the bootstrap's form come through whole.
TEST(MessageDecoder, LargeBase64PayloadArrivesWhole) {
  // The i * 7 part repeats every 256 bytes; i >> 11 adds one more every 2048 bytes, so
  // neighbouring blocks differ and a lost or repeated block would show. The size leaves a
  // remainder of one byte after division by three, so the base64 text also ends in "==".
  Bytes bytes(10 * 1024 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11));
  auto text = nlohmann::json::parse(message_text("greet", "{}"));
  text["payload"] = to_base64(bytes);
  text["__quilloraBytes"] = "base64";
  auto decoded = decode_message(text.dump());
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_TRUE(decoded->body.is_bytes());
  EXPECT_TRUE(decoded->body.bytes() == bytes);
}

// "null" is how browsers write an opaque origin. The match is exact: "NULL", an empty string and
// an absent member all leave the flag false, and none of them makes the decode fail.
TEST(MessageDecoder, OnlyAnOpaqueOriginMarksTheDocumentOpaque) {
  struct Case {
    std::optional<std::string> origin;  // nothing: no member at all
    bool opaque;
  };
  const Case cases[] = {
      {"null", true},        {"http://127.0.0.1:1420", false}, {"", false}, {"NULL", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto text = nlohmann::json::parse(message_text("plugin:app|name", "{}"));
    if (c.origin) text["__quilloraOrigin"] = *c.origin;
    auto decoded = decode_message(text.dump());
    ASSERT_TRUE(decoded) << text.dump() << ": " << decoded.error();
    EXPECT_EQ(decoded->opaque_origin, c.opaque) << text.dump();
  }
}

// Pins the exact wording of each failure, since the decoder's text is what the page or its console
// gets to see. Each case spoils one thing in an otherwise valid message, so the text can only come
// from that fault.
TEST(MessageDecoder, FailureTexts) {
  // Sets or replaces one member; a member that message_text() does not write, such as
  // "__quilloraOrigin", is added.
  auto with = [](std::string_view member, nlohmann::json value) {
    auto text = nlohmann::json::parse(message_text("greet", "{}"));
    text[std::string(member)] = std::move(value);
    return text.dump();
  };
  auto without = [](std::string_view member) {
    auto text = nlohmann::json::parse(message_text("greet", "{}"));
    text.erase(std::string(member));
    return text.dump();
  };
  // The braces at the call decide the payload's shape: {1, 256} becomes an array, while {{"a", 1}}
  // becomes an object and is reported as a map.
  auto bytes_with = [](nlohmann::json payload) {
    auto text = nlohmann::json::parse(message_text("greet", "{}"));
    text["payload"] = std::move(payload);
    text["__quilloraBytes"] = true;
    return text.dump();
  };
  auto base64_with = [](nlohmann::json payload) {
    auto text = nlohmann::json::parse(message_text("greet", "{}"));
    text["payload"] = std::move(payload);
    text["__quilloraBytes"] = "base64";
    return text.dump();
  };
  // Two ways of counting meet here. The reader's columns start at 1, so the seven characters of
  // {"cmd": fail at column 8. Base64 positions start at 0, so the star in "AAH*" is at 3. Length
  // is checked on the whole text, which is why "AAH+/w" fails with 6, while "AA==AAAA" has a valid
  // length and fails on padding before the end. 4294967296 is one more than a u32 can hold.
  const std::pair<std::string, std::string_view> cases[] = {
      {"",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end "
       "of input; expected '[', '{', or a literal"},
      {"{\"cmd\":",
       "parse error at line 1, column 8: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {"[1]", "invalid type: sequence, expected a bridge message"},
      {"\"text\"", "invalid type: string \"text\", expected a bridge message"},
      {without("cmd"), "missing field `cmd`"},
      {with("cmd", 5), "invalid type: integer `5`, expected a string"},
      {without("callback"), "missing field `callback`"},
      {with("callback", -1), "invalid value: integer `-1`, expected u32"},
      {with("callback", 4294967296u), "invalid value: integer `4294967296`, expected u32"},
      {with("callback", "1"), "invalid type: string \"1\", expected u32"},
      {with("error", 1.5), "invalid type: floating point `1.5`, expected u32"},
      {without("error"), "missing field `error`"},
      {without("payload"), "missing field `payload`"},
      {with("options", "x"), "invalid type: string \"x\", expected the request options"},
      {with("options", {{"headers", {{"a", 1}}}}), "invalid type: integer `1`, expected a string"},
      {with("options", {{"headers", "a"}}),
       "invalid type: string \"a\", expected a map of headers"},
      {with("options", {{"customProtocolIpcBlocked", 1}}),
       "invalid type: integer `1`, expected a boolean"},
      {without("__quilloraKey"), "missing field `__quilloraKey`"},
      {with("__quilloraKey", nullptr), "invalid type: null, expected a string"},
      {with("__quilloraDocument", 1), "invalid type: integer `1`, expected a string"},
      {with("__quilloraOrigin", false), "invalid type: boolean `false`, expected a string"},
      {bytes_with({1, 256}), "invalid type: integer `256`, expected a byte"},
      {bytes_with({1, -1}), "invalid type: integer `-1`, expected a byte"},
      {bytes_with({{"a", 1}}), "invalid type: map, expected a sequence of bytes"},
      {base64_with("AAH+/w"),
       "bytes payload: invalid length 6, expected base64 text (a multiple of 4 characters)"},
      {base64_with("AAH*"),
       "bytes payload: invalid value: character `*` at 3, expected a base64 digit"},
      {base64_with("AA==AAAA"),
       "bytes payload: invalid value: character `=` at 2, expected a base64 digit"},
      {base64_with({0, 1, 255}), "invalid type: sequence, expected base64 text of bytes"},
      {base64_with(nullptr), "invalid type: null, expected base64 text of bytes"},
      {with("__quilloraBytes", "base32"),
       "invalid type: string \"base32\", expected true or \"base64\""},
  };
  for (const auto& [text, expected] : cases) {
    auto decoded = decode_message(text);
    // Has to stop the test before error() is read from a result that holds a message.
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error(), expected) << text;
  }
}

TEST(MessageDecoder, DeepNestingIsRefusedBeforeItIsBuilt) {
  // The brackets balance, so this is well-formed JSON and depth is the reason for the refusal. The
  // text names the limit, not the depth that was found.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto decoded = decode_message(R"({"cmd":"greet","callback":1,"error":2,"payload":)" + deep +
                                R"(,"__quilloraKey":"x"})");
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), "JSON nesting deeper than 128 levels");
}

// The limit is the payload's own: the message's object around it does not count.
TEST(MessageDecoder, NestingIsCountedInThePayload) {
  auto nested = [](std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  // With the message's own object around them, 128 payload levels make 129 in the whole text, so a
  // count over the whole text would refuse this one.
  auto at_limit = decode_message(message_text("greet", nested(128)));
  ASSERT_TRUE(at_limit) << at_limit.error();
  auto above = decode_message(message_text("greet", nested(129)));
  ASSERT_FALSE(above);
  EXPECT_EQ(above.error(), "JSON nesting deeper than 128 levels");
}

// Gives an unfinished message that stops right after "payload":, so the caller adds the payload
// and, if wanted, the closing brace. The ids and the key come first and can be read before a fault
// in the payload. The key goes in unescaped, so it must not contain a quote or a backslash; kKey
// has brackets but neither of those.
std::string bootstrap_prefix(std::string_view key = kKey) {
  return R"({"callback":7,"error":8,"__quilloraKey":")" + std::string(key) +
         R"(","__quilloraDocument":"http://127.0.0.1:1420/","cmd":"greet","payload":)";
}

// The callback id, the error id and the key must all be read, with the right types, before the
// first fault. What follows them may be broken, too deep or cut off. If one of the three is
// missing, out of range or placed after the fault, there is no envelope at all, not a partial one.
TEST(MessageDecoder, EnvelopeIsReadUpToTheFirstFault) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {bootstrap_prefix() + R"({"name":"a\ud800b"}})", true},
      {bootstrap_prefix() + deep + "}", true},
      {bootstrap_prefix() + "{", true},
      {message_text("greet", "{}"), true},
      // The key after the fault.
      {R"({"callback":7,"error":8,"payload":"\udc00","__quilloraKey":"x"})", false},
      {R"({"callback":7,"__quilloraKey":"x","payload":1})", false},
      {R"({"callback":-7,"error":8,"__quilloraKey":"x"})", false},
      {R"({"callback":7,"error":4294967296,"__quilloraKey":"x"})", false},
      {R"({"callback":7,"error":8,"__quilloraKey":1})", false},
      // Members of a nested object are not the envelope's.
      {R"({"payload":{"callback":7,"error":8,"__quilloraKey":"x"}})", false},
      {R"([{"callback":7,"error":8,"__quilloraKey":"x"}])", false},
      {"not json", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // Shortened because the deep case is over 200000 characters long.
    SCOPED_TRACE(c.text.substr(0, 120));
    auto envelope = read_envelope(c.text);
    ASSERT_EQ(envelope.has_value(), c.readable);
    if (!envelope) continue;
    EXPECT_EQ(envelope->invoke_key, kKey);
    // The ids differ in each readable case, 7 and 8 or 1 and 2, so equal ids would mean that one
    // value was read into both.
    EXPECT_NE(envelope->callback, envelope->error);
  }
}

// A keyed message whose page values cannot be read is answered, so the call settles.
TEST(MessageDecoder, UnreadableKeyedMessageIsAnsweredWithTheReadersMessage) {
  TestBridge t;
  t.bridge->handle_message(t.page, bootstrap_prefix() + R"({"name":"a\ud800b"}})", kLocalPage);
  ASSERT_EQ(t.page->scripts.size(), 1u);
  const std::string& script = t.page->scripts[0];
  EXPECT_TRUE(script.starts_with(R"((function(){var f=window["_8"];)")) << script;
  EXPECT_NE(script.find("surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"),
            std::string::npos)
      << script;

  // With another key it is not answered: the console shows the reader's message.
  t.page->scripts.clear();
  // The ids are readable here as well, so it is the key that keeps window["_8"] from being called.
  t.bridge->handle_message(t.page, bootstrap_prefix("BBBBBBBBBBBBBBBBBBBB") + "{", kLocalPage);
  ASSERT_EQ(t.page->scripts.size(), 1u);
  EXPECT_TRUE(t.page->scripts[0].starts_with("console.error(")) << t.page->scripts[0];
}

// No envelope can be read from this text, so there is no callback id to answer and the console is
// the only outlet. The reader takes the "n" for the start of "null" and fails on the "o", the
// third character, hence column 3 and '{no'.
TEST(MessageDecoder, UnparsableMessageGetsOnlyAConsoleError) {
  TestBridge t;
  t.bridge->handle_message(t.page, "{not json", kLocalPage);
  ASSERT_EQ(t.page->scripts.size(), 1u);
  EXPECT_EQ(t.page->scripts[0],
            "console.error(\"parse error at line 1, column 3: syntax error while parsing object "
            "key - invalid literal; last read: '{no'; expected string literal\")");
}

TEST(MessageDecoder, ConsoleErrorCannotBreakOutOfItsString) {
  TestBridge t;
  t.bridge->handle_message(t.page, "</script>\"\\\u2028);alert(1)//", kLocalPage);
  ASSERT_EQ(t.page->scripts.size(), 1u);
  const std::string& script = t.page->scripts[0];
  EXPECT_TRUE(script.starts_with("console.error(\"")) << script;
  EXPECT_TRUE(script.ends_with("\")")) << script;
  // Inside an HTML script element "</script" ends the script even within a string literal, so the
  // sequence "</" must not appear.
  EXPECT_EQ(script.find("</"), std::string::npos) << script;
  // U+2028 is valid in a JSON string, but older JavaScript engines treat it as a line end, which
  // would cut the literal short.
  EXPECT_EQ(script.find("\u2028"), std::string::npos) << script;
  // The body between the quotes is one JSON string.
  const std::string literal = script.substr(14, script.size() - 15);
  EXPECT_TRUE(nlohmann::json::parse(literal).is_string()) << literal;
}

}  // namespace
}  // namespace quillora::bridge::testing
