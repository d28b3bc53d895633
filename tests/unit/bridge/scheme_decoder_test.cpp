// Reading requests to the bridge's scheme: every failure text, the order of the checks, the
// replies' statuses and headers, and the key check that comes before the body is read.
#include "bridge/scheme_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "fakes.h"

namespace quillora::bridge::testing {
namespace {

// The whole reading of a request, headers then body, as the bridge does it for an admitted one.
using WholeDecoding = std::variant<BridgeRequest, SchemeResponse, WrongInvokeKey>;

// Reads the head first and the body only when the head was accepted, so a refusal or a wrong key
// returns with the body untouched. A result from read_scheme_body is the answer to an unreadable
// body; without one, the request inside the head is complete and is moved out, since the head dies
// with this call.
WholeDecoding decode_all(SchemeRequest& request, bool page_alive = true) {
  SchemeDecoding decoded = decode_scheme_request(request, kKey, page_alive);
  if (auto* response = std::get_if<SchemeResponse>(&decoded)) return std::move(*response);
  if (auto* wrong = std::get_if<WrongInvokeKey>(&decoded)) return std::move(*wrong);
  SchemeHead& head = std::get<SchemeHead>(decoded);
  if (auto unreadable = read_scheme_body(request, head)) return std::move(*unreadable);
  return std::move(head.request);
}

// Joins status and body into one text, such as "500 missing Origin header", so a table row can
// hold both. A request or a wrong key gives a marker text, which makes the comparison fail
// readably. Plain text answers must also lack the reply kind header, which is what sets them apart
// from a command's own error.
std::string plain_text_of(const WholeDecoding& decoded) {
  const auto* response = std::get_if<SchemeResponse>(&decoded);
  if (response == nullptr) return "<not a response>";
  EXPECT_EQ(header_of(*response, "Content-Type"), "text/plain");
  EXPECT_EQ(header_of(*response, wire::kReplyKindHeader), "<absent>");
  return std::to_string(response->status) + " " + body_text(*response);
}

// The change is applied to a request that would otherwise be served, so the expected text comes
// from what the change broke and from nothing else.
struct MalformedCase {
  std::string_view what;
  std::function<void(FakeSchemeRequest&)> change;
  std::string_view expected;  // status and plain text
};

// Most rows break one thing. The last three break two at once, and the text shows which check ran
// first: content type, then Origin, then callback id, then error id.
TEST(SchemeDecoder, EveryMalformedRequestGetsItsPlainTextAnswer) {
  const MalformedCase cases[] = {
      {"no key header", [](auto& r) { r.remove("Quillora-Invoke-Key"); },
       "500 missing Quillora-Invoke-Key header"},
      {"key header not text", [](auto& r) { r.set("Quillora-Invoke-Key", "\x01\xFF"); },
       "500 Quillora-Invoke-Key header value must be a string"},
      {"content type not a media type", [](auto& r) { r.set("Content-Type", "json"); },
       "500 unknown content type"},
      {"content type with a space in the subtype",
       [](auto& r) { r.set("Content-Type", "text/ plain"); }, "500 unknown content type"},
      {"no Origin", [](auto& r) { r.remove("Origin"); }, "500 missing Origin header"},
      {"Origin not text", [](auto& r) { r.set("Origin", "http://\xC3\xA9.example"); },
       "500 Origin header value must be a string"},
      {"Origin not a URL", [](auto& r) { r.set("Origin", "null"); },
       "500 Origin header is not a valid URL"},
      {"no callback id", [](auto& r) { r.remove("Quillora-Callback"); },
       "500 missing Quillora-Callback header"},
      {"callback id not text", [](auto& r) { r.set("Quillora-Callback", "1\x7F"); },
       "500 Quillora-Callback header value must be a string"},
      {"callback id not a number", [](auto& r) { r.set("Quillora-Callback", "x1"); },
       "500 Quillora-Callback header value must be a numeric string"},
      {"callback id negative", [](auto& r) { r.set("Quillora-Callback", "-1"); },
       "500 Quillora-Callback header value must be a numeric string"},
      {"callback id above 32 bits", [](auto& r) { r.set("Quillora-Callback", "4294967296"); },
       "500 Quillora-Callback header value must be a numeric string"},
      {"callback id empty", [](auto& r) { r.set("Quillora-Callback", ""); },
       "500 Quillora-Callback header value must be a numeric string"},
      {"no error id", [](auto& r) { r.remove("Quillora-Error"); },
       "500 missing Quillora-Error header"},
      {"error id not a number", [](auto& r) { r.set("Quillora-Error", "1.5"); },
       "500 Quillora-Error header value must be a numeric string"},
      {"invalid JSON body",
       [](auto& r) {
         // The brace opens an object and the x stands where a key must start, hence column 2. The
         // wording after the status is the JSON library's own, so a change in its messages changes
         // this row.
         r.body_ = {'{', 'x'};
       },
       "500 parse error at line 1, column 2: syntax error while parsing object key - invalid "
       "literal; last read: '{x'; expected "
       "string literal"},
      {"unsupported media type", [](auto& r) { r.set("Content-Type", "Text/HTML; charset=x"); },
       "500 content type text/html is not implemented"},
      // The checks run in a fixed order: the first failing one decides the text.
      {"content type before Origin",
       [](auto& r) {
         // If Origin were checked first, the answer would be "500 missing Origin header".
         r.set("Content-Type", "nonsense");
         r.remove("Origin");
       },
       "500 unknown content type"},
      {"Origin before the ids",
       [](auto& r) {
         r.remove("Origin");
         r.remove("Quillora-Callback");
       },
       "500 missing Origin header"},
      {"callback id before error id",
       [](auto& r) {
         // The error id is removed first, yet the callback id is reported: the order of the checks
         // decides, not the order of the removals.
         r.remove("Quillora-Error");
         r.remove("Quillora-Callback");
       },
       "500 missing Quillora-Callback header"},
  };
  for (const MalformedCase& c : cases) {
    // Built anew for each row, because the change alters the request in place.
    FakeSchemeRequest request = FakeSchemeRequest::post("greet", R"({"name":"Ada"})");
    c.change(request);
    EXPECT_EQ(plain_text_of(decode_all(request)), c.expected) << c.what;
  }
}

// Method names are compared with their case, so "post" is refused like GET. The refusal comes from
// the head alone and the body stays unread.
TEST(SchemeDecoder, MethodsOtherThanPostAndOptions) {
  for (std::string_view method : {"GET", "PUT", "DELETE", "post", "HEAD"}) {
    FakeSchemeRequest request = FakeSchemeRequest::post("greet", "{}");
    request.method_ = method;
    EXPECT_EQ(plain_text_of(decode_all(request)), "405 only POST and OPTIONS are allowed")
        << method;
    EXPECT_FALSE(request.body_read);
  }
}

// A browser's CORS preflight names the custom headers it wants to send but does not carry their
// values, so it cannot present the key. It has to be answered before the key is asked for, or the
// real POST would not follow.
TEST(SchemeDecoder, OptionsIsAnsweredEmptyWithAllHeadersAllowed) {
  FakeSchemeRequest request;
  request.method_ = "OPTIONS";
  auto decoded = decode_scheme_request(request, kKey, true);
  auto* response = std::get_if<SchemeResponse>(&decoded);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->status, 200);
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(header_of(*response, "Access-Control-Allow-Headers"), "*");
  EXPECT_EQ(header_of(*response, "Content-Type"), "<absent>");
  EXPECT_EQ(header_of(*response, wire::kReplyKindHeader), "<absent>");
}

// The key is right here, so the request gets as far as the check for the web view and is answered.
// With a wrong key the same request would get no answer, as the next test shows.
TEST(SchemeDecoder, GoneWebViewIsAnswered500) {
  FakeSchemeRequest request = FakeSchemeRequest::post("greet", "{}");
  EXPECT_EQ(plain_text_of(decode_all(request, false)), "500 failed to acquire webview reference");
  EXPECT_FALSE(request.body_read);
}

// An empty key counts as a wrong one, not as a missing one: a missing header is answered with a
// 500, while a header with any other value than the key ends in WrongInvokeKey.
TEST(SchemeDecoder, WrongKeyIsNeverAnsweredAndItsBodyNeverRead) {
  for (std::string_view key : {"rGq9!p[Ce]7x}W2a+Lv#", "rGq9!p[Ce]7x}W2a+Lv", "", "x"}) {
    // Even an otherwise malformed request: nothing but the key header is looked at.
    FakeSchemeRequest request = FakeSchemeRequest::post("greet", "{not json");
    // Each of these faults, like the false for the web view below, has a 500 of its own. Getting
    // WrongInvokeKey instead proves that the key is compared before them.
    request.set("Quillora-Invoke-Key", key).set("Content-Type", "nonsense").remove("Origin");
    auto decoded = decode_all(request, false);
    ASSERT_TRUE(std::holds_alternative<WrongInvokeKey>(decoded)) << key;
    EXPECT_EQ(std::get<WrongInvokeKey>(decoded).received, key);
    EXPECT_FALSE(request.body_read) << key;
  }
}

// The same rule seen from the bridge: WrongInvokeKey becomes an empty result, and the only trace
// is a line on stderr.
TEST(SchemeDecoder, WrongKeyGetsNoResponseFromTheBridge) {
  TestBridge t;
  FakeSchemeRequest request = FakeSchemeRequest::post("greet", R"({"name":"Ada"})");
  request.set("Quillora-Invoke-Key", "AAAAAAAAAAAAAAAAAAAA");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(t.scheme(request));
  const std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(line.find("wrong invocation key"), std::string::npos) << line;
  // Neither key is written.
  EXPECT_EQ(line.find(kKey), std::string::npos) << line;
  EXPECT_EQ(line.find("AAAAAAAAAAAAAAAAAAAA"), std::string::npos) << line;
  EXPECT_FALSE(request.body_read);
}

// Without a content type the header is removed. The expected JSON is compared as a parsed value,
// so spacing in the body does not matter.
struct ContentTypeCase {
  std::optional<std::string_view> content_type;
  std::vector<std::uint8_t> body;
  bool expect_bytes;
  std::string_view expect_json;  // when not bytes
};

// The media type is matched without regard to case, surrounding space or parameters such as
// charset. An empty body stays empty as bytes but reads as {} when it is declared to be JSON.
TEST(SchemeDecoder, ContentTypesChooseHowTheBodyIsRead) {
  const ContentTypeCase cases[] = {
      {std::nullopt, {'{', '}'}, true, ""},  // absent: raw bytes
      {"application/octet-stream", {0, 255}, true, ""},
      {"Application/Octet-Stream ", {}, true, ""},
      {"application/json", {'{', '"', 'a', '"', ':', '1', '}'}, false, R"({"a":1})"},
      {"application/json; charset=utf-8", {'[', '1', ']'}, false, "[1]"},
      {"APPLICATION/JSON", {}, false, "{}"},
      {"application/json", {' ', '"', 'x', '"'}, false, "\"x\""},
  };
  for (const ContentTypeCase& c : cases) {
    FakeSchemeRequest request = FakeSchemeRequest::post("greet", "");
    if (c.content_type) {
      request.set("Content-Type", *c.content_type);
    } else {
      request.remove("Content-Type");
    }
    request.body_ = c.body;
    auto decoded = decode_all(request);
    SCOPED_TRACE(std::string(c.content_type.value_or("<absent>")));
    ASSERT_TRUE(std::holds_alternative<BridgeRequest>(decoded)) << plain_text_of(decoded);
    const BridgeBody& body = std::get<BridgeRequest>(decoded).body;
    // This has to stop the test on a mismatch, since the lines below ask for the one kind of
    // content the row expects.
    ASSERT_EQ(body.is_bytes(), c.expect_bytes);
    if (c.expect_bytes) {
      EXPECT_EQ(body.bytes(), c.body);
    } else {
      EXPECT_EQ(body.json(), nlohmann::json::parse(c.expect_json));
    }
  }
}

// The ids sit at both ends of the 32-bit range: 4294967295 is accepted here, while 4294967296 is
// refused in the malformed table. The origin comes back as a normalised URL with a trailing slash,
// and header names are found whatever their case. The key is left out of the request's headers, so
// code that receives the request cannot read it there.
TEST(SchemeDecoder, ReadsIdsOriginAndExtraHeadersButHidesTheKey) {
  FakeSchemeRequest request =
      FakeSchemeRequest::post("plugin%3Aapp%7Cname", "{}", "https://quillora.app");
  request.set("Quillora-Callback", "4294967295").set("Quillora-Error", "0").set("X-Extra", "v");
  auto decoded = decode_all(request);
  ASSERT_TRUE(std::holds_alternative<BridgeRequest>(decoded)) << plain_text_of(decoded);
  const BridgeRequest& r = std::get<BridgeRequest>(decoded);
  EXPECT_EQ(r.command, "plugin:app|name");
  EXPECT_EQ(r.callback, 4294967295u);
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(r.page_url.href(), "https://quillora.app/");
  ASSERT_NE(r.header("x-extra"), nullptr);
  EXPECT_EQ(*r.header("x-extra"), "v");
  EXPECT_EQ(r.header("Quillora-Invoke-Key"), nullptr);
}

// The body bound on either side of it, for each content type. Above it the answer is a 413.
TEST(SchemeDecoder, BodyBound) {
  struct Case {
    std::string_view content_type;
    std::size_t size;
    std::string_view expected;  // "" when the body is read
  };
  // 67108864 is 64 * 1024 * 1024. The text is a named string because the rows only hold views of
  // it, so it must outlive them.
  const std::string too_large = "413 request larger than 67108864 bytes";
  const Case cases[] = {
      {"application/octet-stream", kMaxRequestBytes, ""},
      {"application/octet-stream", kMaxRequestBytes + 1, too_large},
      {"application/json", kMaxRequestBytes, ""},
      {"application/json", kMaxRequestBytes + 1, too_large},
      {"application/json", 100 * 1024 * 1024, too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.content_type) + " " + std::to_string(c.size));
    FakeSchemeRequest request = FakeSchemeRequest::post("greet", "");
    request.set("Content-Type", c.content_type);
    // A JSON string that fills the body: "xxx...".
    request.body_.assign(c.size, 'x');
    // With the quotes at both ends the same bytes are valid JSON, so the JSON rows can fail only
    // by their size.
    request.body_.front() = '"';
    request.body_.back() = '"';
    auto decoded = decode_all(request);
    if (c.expected.empty()) {
      ASSERT_TRUE(std::holds_alternative<BridgeRequest>(decoded)) << plain_text_of(decoded);
      const BridgeBody& body = std::get<BridgeRequest>(decoded).body;
      // Parsing drops the two quotes, so 2 is added to get back to the body's size: a body of 5
      // characters, "xxx" with its quotes, gives a string of 3.
      EXPECT_EQ(body.is_bytes() ? body.bytes().size() : body.json().get<std::string>().size() + 2,
                c.size);
    } else {
      EXPECT_EQ(plain_text_of(decoded), c.expected);
    }
  }
}

// The command and the page's address decide before the body is read: a refused request is
// answered without it, whatever its size.
TEST(SchemeDecoder, PolicyDecidesBeforeTheBodyIsRead) {
  // The reply is compared without its status, and body_read tells whether the bridge asked the
  // request for its body.
  struct Case {
    std::string_view command;
    std::string_view origin;
    std::size_t size;
    std::string_view reply;
    bool body_read;
  };
  const std::string big_refusal = R"("Command plugin:app|name not allowed by ACL")";
  // The first row is both forbidden and too large, and the refusal wins with the body unread. The
  // last row shows that greet is admitted from the other origin: it fails on size, which is found
  // out only by asking for the body.
  const Case cases[] = {
      {"plugin%3Aapp%7Cname", "https://elsewhere.example", kMaxRequestBytes + 1, big_refusal,
       false},
      {"plugin%3Aapp%7Cname", "https://elsewhere.example", 2, big_refusal, false},
      {"plugin%3Aapp%7Cname", "http://127.0.0.1:1420", 2, R"("Quillora")", true},
      {"plugin%3Aapp%7Cname", "http://127.0.0.1:1420", kMaxRequestBytes + 1,
       "request larger than 67108864 bytes", true},
      {"greet", "https://elsewhere.example", kMaxRequestBytes + 1,
       "request larger than 67108864 bytes", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " from " + std::string(c.origin));
    TestBridge t;
    FakeSchemeRequest request = FakeSchemeRequest::post(c.command, "", c.origin);
    // Spaces between two braces are an empty JSON object at any length; with size 2 the body is
    // just {}.
    request.body_.assign(c.size, ' ');
    request.body_.front() = '{';
    request.body_.back() = '}';
    auto response = t.scheme(request);
    ASSERT_TRUE(response);
    EXPECT_EQ(body_text(*response), c.reply);
    EXPECT_EQ(request.body_read, c.body_read);
  }
}

// One leading slash is dropped and an empty path is accepted. Decoding comes after that, so %2F
// puts a slash into the command itself. A sequence cut short, as in %E2%82, becomes a single
// replacement character, not one for each byte, and an escape that is not hexadecimal stays as
// written.
TEST(SchemeDecoder, PathIsPercentDecodedWithInvalidUtf8Replaced) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/greet", "greet"},
      {"/plugin%3Ashell%7Copen", "plugin:shell|open"},
      {"/plugin:shell|open", "plugin:shell|open"},
      {"/caf%C3%A9", "caf\u00e9"},
      {"/gr%FFeet", "gr\uFFFDeet"},
      {"/%C3", "\uFFFD"},
      {"/%E2%82", "\uFFFD"},
      {"/a%2Fb", "a/b"},
      {"/%zz", "%zz"},
      {"/", ""},
      {"", ""},
  };
  for (const auto& [path, command] : cases) {
    EXPECT_EQ(command_from_path(path), command) << path;
  }
}

// Without the allow-origin header a browser hides a cross-origin response from the page, failures
// included. Without the expose header the page's script could not read Quillora-Reply, so every
// kind of answer must carry both.
TEST(SchemeResponses, EveryReplyCarriesTheCorsHeaders) {
  TestBridge t;
  std::vector<FakeSchemeRequest> requests;
  requests.push_back(FakeSchemeRequest::post("greet", R"({"name":"Ada"})"));   // ok
  requests.push_back(FakeSchemeRequest::post("greet", "{}"));                  // error value
  requests.push_back(FakeSchemeRequest::post("greet", "{").remove("Origin"));  // 500
  requests.push_back(FakeSchemeRequest::post("plugin%3Aapp%7Cbytes", "{}"));   // bytes
  requests.push_back(FakeSchemeRequest::post("greet", "{}"));
  requests.back().method_ = "GET";  // 405
  requests.push_back(FakeSchemeRequest{});
  requests.back().method_ = "OPTIONS";
  for (FakeSchemeRequest& request : requests) {
    auto response = t.scheme(request);
    ASSERT_TRUE(response);
    EXPECT_EQ(header_of(*response, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header_of(*response, "Access-Control-Expose-Headers"), "Quillora-Reply");
  }
}

// A command that fails is still answered with status 200. Quillora-Reply tells its error from a
// value, and Content-Type tells bytes from JSON.
TEST(SchemeResponses, ReplyTableRows) {
  struct Row {
    std::string_view command;
    std::string_view body;
    std::string_view content_type;
    std::string_view kind;
    std::string_view reply;
  };
  // The bytes row gives its length of 4 explicitly, because a view made from the literal alone
  // would end at the leading zero byte and be empty.
  const Row rows[] = {
      {"greet", R"({"name":"Ada"})", "application/json", "ok",
       R"("Hello, Ada! You've been greeted from C++!")"},
      {"plugin%3Aapp%7Cobject", "{}", "application/json", "ok", R"({"height":600,"width":800})"},
      {"plugin%3Aapp%7Cbytes", "{}", "application/octet-stream", "ok",
       std::string_view("\x00\x01\xFE\xFF", 4)},
      {"plugin%3Aapp%7Cfail", "{}", "application/json", "error", R"("it did not work")"},
  };
  for (const Row& row : rows) {
    TestBridge t;
    FakeSchemeRequest request = FakeSchemeRequest::post(row.command, row.body);
    auto response = t.scheme(request);
    ASSERT_TRUE(response) << row.command;
    EXPECT_EQ(response->status, 200) << row.command;
    EXPECT_EQ(header_of(*response, "Content-Type"), row.content_type) << row.command;
    EXPECT_EQ(header_of(*response, "Quillora-Reply"), row.kind) << row.command;
    EXPECT_EQ(body_text(*response), row.reply) << row.command;
  }
}

}  // namespace
}  // namespace quillora::bridge::testing
