// The common processing: policy decision, refusal text and dispatch to families and commands.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes.h"

namespace quillora::bridge::testing {
namespace {

struct DispatchCase {
  std::string_view path;  // percent-encoded command
  std::string_view origin;
  std::string_view kind;
  std::string_view reply;  // JSON text
};

TEST(Dispatch, AnswersAndErrorTexts) {
  const DispatchCase cases[] = {
      {"plugin%3Aapp%7Cname", "http://127.0.0.1:1420", "ok", R"("Quillora")"},
      // Everything after the operation's "|" is ignored.
      {"plugin%3Aapp%7Cname%7Cextra%7Cmore", "http://127.0.0.1:1420", "error",
       R"("Command plugin:app|name|extra|more not allowed by ACL")"},
      // Allowed, family registered, but the family has no such operation.
      {"plugin%3Aapp%7Cmissing", "http://127.0.0.1:1420", "error",
       R"("Command missing not found")"},
      // No "|": the empty operation, and two blanks in the text.
      {"plugin%3Aapp", "http://127.0.0.1:1420", "error", R"("Command  not found")"},
      // Allowed, family not registered.
      {"plugin%3Atray%7Cnew", "http://127.0.0.1:1420", "error", R"("plugin tray not found")"},
      // Not in the table.
      {"plugin%3Awindow%7Cclose", "http://127.0.0.1:1420", "error",
       R"("Command plugin:window|close not allowed by ACL")"},
      {"plugin%3AAPP%7Cname", "http://127.0.0.1:1420", "error",
       R"("Command plugin:APP|name not allowed by ACL")"},
      // A remote page is refused every family operation, but its application commands run.
      {"plugin%3Aapp%7Cname", "https://elsewhere.example", "error",
       R"("Command plugin:app|name not allowed by ACL")"},
      {"plugin%3Atray%7Cnew", "http://127.0.0.1:1421", "error",
       R"("Command plugin:tray|new not allowed by ACL")"},
      {"greet", "https://elsewhere.example", "ok",
       R"("Hello, Ada! You've been greeted from C++!")"},
      {"nothing", "http://127.0.0.1:1420", "error", R"("Command nothing not found")"},
      {"", "http://127.0.0.1:1420", "error", R"("Command  not found")"},
  };
  for (const DispatchCase& c : cases) {
    TestBridge t;
    FakeSchemeRequest request = FakeSchemeRequest::post(c.path, R"({"name":"Ada"})", c.origin);
    auto response = t.scheme(request);
    ASSERT_TRUE(response) << c.path;
    EXPECT_EQ(header_of(*response, wire::kReplyKindHeader), c.kind) << c.path << " " << c.origin;
    EXPECT_EQ(body_text(*response), c.reply) << c.path << " " << c.origin;
  }
}

TEST(Dispatch, EachRequestIsJudgedByItsOwnOrigin) {
  // One bridge, one request after another: the bridge keeps the last Origin it read, and a
  // request with another one (or one that does not parse) must not be judged by it.
  struct Step {
    std::string_view origin;
    std::string_view expected;  // the reply body, or the 500 text
  };
  const Step steps[] = {
      {"http://127.0.0.1:1420", R"("Quillora")"},
      {"https://elsewhere.example", R"("Command plugin:app|name not allowed by ACL")"},
      {"http://127.0.0.1:1420", R"("Quillora")"},
      {"not a url", "Origin header is not a valid URL"},
      {"http://127.0.0.1:1421", R"("Command plugin:app|name not allowed by ACL")"},
      {"http://127.0.0.1:1420", R"("Quillora")"},
  };
  TestBridge t;
  for (const Step& step : steps) {
    FakeSchemeRequest request = FakeSchemeRequest::post("plugin%3Aapp%7Cname", "{}", step.origin);
    auto response = t.scheme(request);
    ASSERT_TRUE(response) << step.origin;
    EXPECT_EQ(body_text(*response), step.expected) << step.origin;
  }
}

TEST(Dispatch, DataChannelFetchIsNeverRefused) {
  // Not in the policy, asked by a remote page: still reaches the fetch operation.
  TestBridge t;
  FakeSchemeRequest request =
      FakeSchemeRequest::post("plugin%3A__bridge%7Cfetch", "null", "https://elsewhere.example");
  auto response = t.scheme(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(body_text(*response), R"("missing channel id header")");

  // Other operations of the data-channel family are not exempt.
  FakeSchemeRequest other =
      FakeSchemeRequest::post("plugin%3A__bridge%7Cstore", "null", "http://127.0.0.1:1420");
  auto refused = t.scheme(other);
  ASSERT_TRUE(refused);
  EXPECT_EQ(body_text(*refused), R"("Command plugin:__bridge|store not allowed by ACL")");
}

TEST(Dispatch, ExtraHeadersReachTheCommand) {
  TestBridge t;
  FakeSchemeRequest request = FakeSchemeRequest::post("plugin%3Aapp%7Cecho_header", "{}");
  request.set("x-test", "hello");
  auto response = t.scheme(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(body_text(*response), R"("hello")");
}

TEST(Dispatch, ReplyFromAWorkerThreadIsCarriedToTheMainThread) {
  TestBridge t;
  FakeSchemeRequest request = FakeSchemeRequest::post("plugin%3Aapp%7Clater", "{}");
  std::optional<SchemeResponse> response;
  t.bridge->handle_scheme_request(t.page, request,
                                  [&](SchemeResponse sent) { response = std::move(sent); });
  // Not answered on the worker: the answer waits for the main thread's loop.
  EXPECT_FALSE(response);
  t.run_posted();
  ASSERT_TRUE(response);
  EXPECT_EQ(body_text(*response), R"("from a worker")");
}

}  // namespace
}  // namespace quillora::bridge::testing
