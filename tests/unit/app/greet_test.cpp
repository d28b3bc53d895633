// The greeting command, called the way a page calls it: over the scheme transport, through the
// key check, the policy and the application's command table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../bridge/fakes.h"
#include "app/command_table.h"

namespace quillora::bridge::testing {
namespace {

constexpr std::string_view kSuffix = "! You've been greeted from C++!";

struct GreetCase {
  std::string_view body;       // the JSON body the page sent
  std::string_view kind;       // reply kind: "ok" or "error"
  std::string expected_value;  // the reply value (a JSON string)
};

std::string greeting_for(std::string_view name) {
  return "Hello, " + std::string(name) + std::string(kSuffix);
}

std::string args_error(std::string_view inner) {
  return "invalid args `name` for command `greet`: " + std::string(inner);
}

TEST(Greet, AnswersEveryShapeOfTheNameArgument) {
  const GreetCase cases[] = {
      {R"({"name":"Ada"})", "ok", greeting_for("Ada")},
      {R"({"name":""})", "ok", greeting_for("")},
      // Extra keys beside `name` are ignored.
      {R"({"name":"Ada","age":36,"nested":{"a":[1]}})", "ok", greeting_for("Ada")},
      // The name is used exactly as received: no trimming, no escaping.
      {R"({"name":"  <b>\"Ada\"</b>\n"})", "ok", greeting_for("  <b>\"Ada\"</b>\n")},
      {R"({"name":"\u00e9\u2028\ud83d\ude00"})", "ok", greeting_for("\u00e9\u2028\U0001F600")},
      {"{}", "error", args_error("command greet missing required key name")},
      // An empty JSON body counts as an empty object.
      {"", "error", args_error("command greet missing required key name")},
      {R"({"Name":"Ada"})", "error", args_error("command greet missing required key name")},
      {R"({"name":5})", "error",
       args_error("invalid type: integer `5`, expected a borrowed string")},
      {R"({"name":-5})", "error",
       args_error("invalid type: integer `-5`, expected a borrowed string")},
      {R"({"name":null})", "error", args_error("invalid type: null, expected a borrowed string")},
      {R"({"name":true})", "error",
       args_error("invalid type: boolean `true`, expected a borrowed string")},
      {R"({"name":1.5})", "error",
       args_error("invalid type: floating point `1.5`, expected a borrowed string")},
      {R"({"name":["Ada"]})", "error",
       args_error("invalid type: sequence, expected a borrowed string")},
      {R"({"name":{"first":"Ada"}})", "error",
       args_error("invalid type: map, expected a borrowed string")},
  };
  for (const GreetCase& c : cases) {
    TestBridge t;
    auto [body, kind] = t.call("greet", c.body);
    SCOPED_TRACE(std::string(c.body));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(nlohmann::json::parse(body), nlohmann::json(c.expected_value));
  }
}

TEST(Greet, EmptyNameGreetingHasTheFixedStart) {
  TestBridge t;
  auto [body, kind] = t.call("greet", R"({"name":""})");
  EXPECT_TRUE(nlohmann::json::parse(body).get<std::string>().starts_with(
      "Hello, ! You've been greeted from "));
}

TEST(Greet, BytesPayloadIsRejectedWithTheBytesText) {
  TestBridge t;
  FakeSchemeRequest request = FakeSchemeRequest::post("greet", "");
  request.set("Content-Type", "application/octet-stream");
  request.body_ = {1, 2, 3};
  auto response = t.scheme(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(header_of(*response, wire::kReplyKindHeader), "error");
  EXPECT_EQ(body_text(*response),
            "\"" +
                args_error("command greet expected a value for key name but the IPC call used a "
                           "bytes payload") +
                "\"");
}

TEST(Greet, NamesThatDifferOnlyInCaseAreNotFound) {
  for (std::string_view command : {"GREET", "Greet", "greet ", " greet", "gree"}) {
    TestBridge t;
    auto [body, kind] = t.call(command, R"({"name":"Ada"})");
    EXPECT_EQ(kind, "error") << command;
    EXPECT_EQ(nlohmann::json::parse(body), "Command " + std::string(command) + " not found");
  }
}

TEST(Greet, AnswersBeforeTheHandlerReturns) {
  // The command runs inside the handling of the request: nothing waits for the event loop.
  TestBridge t;
  FakeSchemeRequest request = FakeSchemeRequest::post("greet", R"({"name":"Ada"})");
  bool answered = false;
  t.bridge->handle_scheme_request(t.page, request, [&](SchemeResponse) { answered = true; });
  EXPECT_TRUE(answered);
  EXPECT_TRUE(t.posted.empty());
}

}  // namespace
}  // namespace quillora::bridge::testing
