// How replies travel back over the message transport: where the channel answers its messages,
// inside that answer; otherwise scalars and errors inside an evaluated script, objects, arrays
// and bytes through the data channel, everything by script when the document cannot use the
// scheme transport.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "fakes.h"

namespace quillora::bridge::testing {
namespace {

constexpr std::uint32_t kCallback = 101;
constexpr std::uint32_t kError = 202;
constexpr std::string_view kBlocked = R"({"customProtocolIpcBlocked":true})";

// What a delivery script does, read from the script itself.
struct Delivery {
  std::string how;  // "script", "channel" or "none"
  std::uint32_t target = 0;
  std::string value;    // the literal handed to the page function ("script" only)
  std::string data_id;  // "channel" only
};

Delivery read_delivery(const FakePage& page) {
  if (page.scripts.empty()) return {"none", 0, "", ""};
  const std::string& script = page.scripts.back();
  std::smatch match;
  if (std::regex_search(script, match, std::regex(R"re("Quillora-Channel-Id":"(\d+)")re"))) {
    EXPECT_NE(script.find(R"("plugin:__bridge|fetch")"), std::string::npos) << script;
    std::smatch target;
    EXPECT_TRUE(std::regex_search(script, target, std::regex(R"re(window\["_(\d+)"\])re")));
    return {"channel", static_cast<std::uint32_t>(std::stoul(target[1])), "", match[1]};
  }
  if (std::regex_search(
          script, match,
          std::regex(
              R"re(^\(function\(\)\{var f=window\["_(\d+)"\];if\(typeof f==="function"\)\{f\((.*)\);\}else)re"))) {
    std::string value = match[2];
    // Bytes arrive as a call of the bytes decoder on base64 text; the text stands for them.
    std::smatch bytes;
    if (std::regex_match(
            value, bytes,
            std::regex(R"re(\(function \(text\) \{.*\}\)\("([A-Za-z0-9+/=]*)"\))re"))) {
      value = "bytes " + bytes[1].str();
    }
    return {"script", static_cast<std::uint32_t>(std::stoul(match[1])), value, ""};
  }
  ADD_FAILURE() << "unrecognised script: " << script;
  return {"unknown", 0, "", ""};
}

Delivery post(TestBridge& t, std::string_view command, std::string_view options = "{}",
              std::string_view payload = "{}") {
  t.page->scripts.clear();
  t.bridge->handle_message(t.page, message_text(command, payload, kCallback, kError, options),
                           kLocalPage);
  t.run_posted();
  return read_delivery(*t.page);
}

Delivery fetch(TestBridge& t, std::optional<std::string> id) {
  nlohmann::json options = {{"headers", nlohmann::json::object()}};
  if (id) options["headers"]["Quillora-Channel-Id"] = *id;
  return post(t, "plugin:__bridge|fetch", options.dump(), "null");
}

TEST(ReplyDelivery, ScalarsAndErrorsTravelInsideTheScript) {
  const struct {
    std::string_view command;
    std::uint32_t target;
    std::string_view value;
  } cases[] = {
      {"plugin:app|name", kCallback, R"("Quillora")"},
      {"plugin:app|number", kCallback, "42"},
      {"greet", kError,
       R"("invalid args `name` for command `greet`: command greet missing required key name")"},
      {"plugin:app|fail", kError, R"("it did not work")"},
      {"plugin:window|close", kError, R"("Command plugin:window|close not allowed by ACL")"},
      {"plugin:tray|new", kError, R"("plugin tray not found")"},
      {"plugin:app", kError, R"("Command  not found")"},
  };
  for (const auto& c : cases) {
    TestBridge t;
    Delivery d = post(t, c.command);
    EXPECT_EQ(d.how, "script") << c.command;
    EXPECT_EQ(d.target, c.target) << c.command;
    EXPECT_EQ(d.value, c.value) << c.command;
  }
}

TEST(ReplyDelivery, ObjectsArraysAndBytesGoThroughTheDataChannel) {
  const struct {
    std::string_view command;
    std::string_view fetched;
  } cases[] = {
      {"plugin:app|object", R"({"height":600,"width":800})"},
      {"plugin:app|list", R"(["a","b"])"},
      {"plugin:app|bytes", "bytes AAH+/w=="},
  };
  for (const auto& c : cases) {
    TestBridge t;
    Delivery d = post(t, c.command);
    ASSERT_EQ(d.how, "channel") << c.command;
    EXPECT_EQ(d.target, kCallback);

    // The page fetches the entry; the fetch's own reply always travels by script.
    Delivery fetched = fetch(t, d.data_id);
    EXPECT_EQ(fetched.how, "script") << c.command;
    EXPECT_EQ(fetched.target, kCallback);
    EXPECT_EQ(fetched.value, c.fetched) << c.command;

    // An entry is taken once.
    Delivery again = fetch(t, d.data_id);
    EXPECT_EQ(again.target, kError);
    EXPECT_EQ(again.value, R"("data not found")");
  }
}

TEST(ReplyDelivery, DataChannelEntryCanBeFetchedOverTheScheme) {
  TestBridge t;
  Delivery d = post(t, "plugin:app|object");
  ASSERT_EQ(d.how, "channel");
  FakeSchemeRequest request = FakeSchemeRequest::post("plugin%3A__bridge%7Cfetch", "null");
  request.set("Quillora-Channel-Id", d.data_id);
  auto response = t.scheme(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(header_of(*response, "Quillora-Reply"), "ok");
  EXPECT_EQ(body_text(*response), R"({"height":600,"width":800})");
}

// An entry belongs to the origin of the document whose call made it. A document of another
// origin shown in the web view later (the page navigated while the reply was on its way) gets
// "data not found" over either transport, and the entry stays for a document of the caller's
// origin.
TEST(ReplyDelivery, OnlyTheCallersOriginTakesAnEntry) {
  TestBridge t;
  Delivery d = post(t, "plugin:app|object");
  ASSERT_EQ(d.how, "channel");

  t.page->scripts.clear();
  nlohmann::json options = {{"headers", {{"Quillora-Channel-Id", d.data_id}}}};
  t.bridge->handle_message(t.page,
                           message_text("plugin:__bridge|fetch", "null", kCallback, kError,
                                        options.dump(), kKey, kRemotePage),
                           kRemotePage);
  t.run_posted();
  Delivery by_message = read_delivery(*t.page);
  EXPECT_EQ(by_message.target, kError);
  EXPECT_EQ(by_message.value, R"("data not found")");

  FakeSchemeRequest request =
      FakeSchemeRequest::post("plugin%3A__bridge%7Cfetch", "null", "https://elsewhere.example");
  request.set("Quillora-Channel-Id", d.data_id);
  auto by_scheme = t.scheme(request);
  ASSERT_TRUE(by_scheme);
  EXPECT_EQ(header_of(*by_scheme, "Quillora-Reply"), "error");
  EXPECT_EQ(body_text(*by_scheme), R"("data not found")");

  Delivery fetched = fetch(t, d.data_id);
  EXPECT_EQ(fetched.target, kCallback);
  EXPECT_EQ(fetched.value, R"({"height":600,"width":800})");
}

TEST(ReplyDelivery, FetchFailures) {
  const std::pair<std::optional<std::string>, std::string_view> cases[] = {
      {std::nullopt, R"("missing channel id header")"},
      {"999", R"("data not found")"},
      {"", R"("data not found")"},
      {"-1", R"("data not found")"},
      {"0x0", R"("data not found")"},
      {"18446744073709551616", R"("data not found")"},
  };
  for (const auto& [id, text] : cases) {
    TestBridge t;
    Delivery d = fetch(t, id);
    EXPECT_EQ(d.how, "script");
    EXPECT_EQ(d.target, kError) << id.value_or("<absent>");
    EXPECT_EQ(d.value, text) << id.value_or("<absent>");
  }
}

TEST(ReplyDelivery, BlockedSchemeGetsEverythingByScript) {
  const struct {
    std::string_view command;
    std::string_view value;
  } cases[] = {
      {"plugin:app|object", R"({"height":600,"width":800})"},
      {"plugin:app|list", R"(["a","b"])"},
      {"plugin:app|bytes", "bytes AAH+/w=="},
      {"plugin:app|name", R"("Quillora")"},
  };
  for (const auto& c : cases) {
    TestBridge t;
    Delivery d = post(t, c.command, kBlocked);
    EXPECT_EQ(d.how, "script") << c.command;
    EXPECT_EQ(d.target, kCallback);
    EXPECT_EQ(d.value, c.value) << c.command;
  }
}

TEST(ReplyDelivery, ValuesCannotEndTheScriptLiteral) {
  TestBridge t;
  Delivery d = post(t, "greet", kBlocked, R"({"name":"</script><script>alert(1)</script>\u2028"})");
  ASSERT_EQ(d.how, "script");
  EXPECT_EQ(d.value.find('<'), std::string::npos) << d.value;
  EXPECT_EQ(d.value.find("\u2028"), std::string::npos) << d.value;
  EXPECT_EQ(nlohmann::json::parse(d.value),
            "Hello, </script><script>alert(1)</script>\u2028! You've been greeted from C++!");
}

TEST(ReplyDelivery, WrongKeyMessageIsNeverAnswered) {
  const std::string with_address =
      message_text("greet", R"({"name":"Ada"})", 1, 2, "{}", "BBBBBBBBBBBBBBBBBBBB");
  // A message written by hand, without the document member, is refused by its key all the same.
  auto without_address = nlohmann::json::parse(with_address);
  without_address.erase(std::string(wire::kDocumentMember));
  for (const std::string& message : {with_address, without_address.dump()}) {
    TestBridge t;
    ::testing::internal::CaptureStderr();
    t.bridge->handle_message(t.page, message, kLocalPage);
    t.run_posted();
    const std::string line = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(t.page->scripts.empty()) << message;
    EXPECT_NE(line.find("wrong invocation key"), std::string::npos) << line;
    EXPECT_EQ(line.find("BBBBBBBBBBBBBBBBBBBB"), std::string::npos) << line;
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
  }
}

// The message's own document address decides; the platform's address can only refuse: a
// message whose document has another origin than the platform reports is not served.
TEST(ReplyDelivery, SendingDocumentClassifiesTheRequest) {
  constexpr std::string_view kNotShown =
      R"("the document that sent the request is no longer shown")";
  constexpr std::string_view kRefused = R"("Command plugin:app|name not allowed by ACL")";
  struct Case {
    std::string_view document;  // what the bootstrap wrote into the message
    std::string_view shown;     // what the platform reports
    std::string_view reply;     // "" for the success value
  };
  const Case cases[] = {
      {kLocalPage, kLocalPage, ""},
      // Another page of the same origin, or the same one after pushState.
      {kLocalPage, "http://127.0.0.1:1420/other?x#y", ""},
      {kRemotePage, kRemotePage, kRefused},
      // A remote document still running while the view navigates to the local site.
      {kRemotePage, kLocalPage, kNotShown},
      // A message that claims the local site for a remote document.
      {kLocalPage, kRemotePage, kNotShown},
      {kLocalPage, "http://127.0.0.1:1421/", kNotShown},
      {kLocalPage, "", kNotShown},
      {"about:blank", "about:blank", kRefused},
      {"data:text/html,a", "data:text/html,b", kNotShown},
      {"not a url", kLocalPage, R"("the page's address is not a valid URL")"},
      // A keyed message without the member.
      {"", kLocalPage, R"("the page's address is not a valid URL")"},
  };
  // Each case on a bridge of its own, and all of them on one bridge, each right after a message
  // of the local page was served: what an earlier message passed with never lets a later one by.
  TestBridge shared;
  for (const bool fresh : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.document) + " shown as " + std::string(c.shown) +
                   (fresh ? "" : " after a served message"));
      TestBridge own;
      TestBridge& t = fresh ? own : shared;
      if (!fresh) {
        t.bridge->handle_message(
            t.page,
            message_text("plugin:app|name", "{}", kCallback, kError, "{}", kKey, kLocalPage),
            kLocalPage);
        t.run_posted();
        ASSERT_EQ(read_delivery(*t.page).target, kCallback);
      }
      t.bridge->handle_message(
          t.page, message_text("plugin:app|name", "{}", kCallback, kError, "{}", kKey, c.document),
          c.shown);
      t.run_posted();
      Delivery d = read_delivery(*t.page);
      if (c.reply.empty()) {
        EXPECT_EQ(d.target, kCallback);
      } else {
        EXPECT_EQ(d.target, kError);
        EXPECT_EQ(d.value, c.reply);
      }
    }
  }
}

// A message channel that answers each message itself, as WebKitGTK's does.
class FakeAnswer final : public MessageAnswer {
 public:
  void send(std::string text) override { sent.push_back(std::move(text)); }

  std::vector<std::string> sent;
};

// With a channel that answers, every value comes back as the answer (no script compiled, no
// data-channel entry): "<id> <JSON>" for values and errors, "<id> base64:<text>" for bytes,
// whether or not the document can use the scheme.
TEST(ReplyDelivery, ChannelAnswerCarriesEveryReply) {
  const struct {
    std::string_view command;
    std::string_view options;
    std::string_view answer;  // "" when the reply goes by script
    std::string_view script;  // "script", "channel" or "none"
  } cases[] = {
      {"plugin:app|name", "{}", R"(101 "Quillora")", "none"},
      {"plugin:app|number", "{}", "101 42", "none"},
      {"plugin:app|later", "{}", R"(101 "from a worker")", "none"},
      {"plugin:app|fail", "{}", R"(202 "it did not work")", "none"},
      {"plugin:window|close", "{}", R"(202 "Command plugin:window|close not allowed by ACL")",
       "none"},
      {"plugin:tray|new", "{}", R"(202 "plugin tray not found")", "none"},
      {"plugin:app|name", kBlocked, R"(101 "Quillora")", "none"},
      {"plugin:app|object", "{}", R"(101 {"height":600,"width":800})", "none"},
      {"plugin:app|list", "{}", R"(101 ["a","b"])", "none"},
      {"plugin:app|bytes", "{}", "101 base64:AAH+/w==", "none"},
      {"plugin:app|object", kBlocked, R"(101 {"height":600,"width":800})", "none"},
      {"plugin:app|list", kBlocked, R"(101 ["a","b"])", "none"},
      {"plugin:app|bytes", kBlocked, "101 base64:AAH+/w==", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::string(c.options));
    TestBridge t;
    auto answer = std::make_shared<FakeAnswer>();
    t.bridge->handle_message(t.page, message_text(c.command, "{}", kCallback, kError, c.options),
                             kLocalPage, answer);
    t.run_posted();
    EXPECT_EQ(read_delivery(*t.page).how, c.script);
    // Nothing was left in the data channel for anyone to fetch.
    EXPECT_EQ(fetch(t, "0").value, R"("data not found")");
    if (c.answer.empty()) {
      EXPECT_TRUE(answer->sent.empty());
    } else {
      EXPECT_EQ(answer->sent, std::vector<std::string>{std::string(c.answer)});
    }
  }
}

// The answer's text after the id is read by the page with JSON.parse: characters that end a
// script literal are escaped all the same, and the value is the one the script would pass.
TEST(ReplyDelivery, ChannelAnswerValueIsTheScriptsValue) {
  TestBridge t;
  auto answer = std::make_shared<FakeAnswer>();
  t.bridge->handle_message(t.page,
                           message_text("greet", R"({"name":"</script> "})", kCallback, kError),
                           kLocalPage, answer);
  t.run_posted();
  ASSERT_EQ(answer->sent.size(), 1u);
  const std::string& text = answer->sent[0];
  ASSERT_EQ(text.rfind("101 ", 0), 0u) << text;
  EXPECT_EQ(text.find('<'), std::string::npos) << text;
  EXPECT_EQ(text.find("\u2028"), std::string::npos) << text;
  EXPECT_EQ(nlohmann::json::parse(text.substr(4)),
            "Hello, </script>\u2028! You've been greeted from C++!");
}

// A reply for a document that has been replaced (a reload, or a page of another origin) never
// reaches the document now shown with its value: that document's console gets the warning that
// the gone document's page function was not found, with either channel, and nothing is left
// in the data channel.
TEST(ReplyDelivery, ReplacedDocumentGetsTheWarningNotTheValue) {
  const struct {
    std::string_view as;  // the operation whose reply a worker sends
    std::uint32_t target;
    std::string_view value;  // must not reach the document now shown
  } cases[] = {
      {"name", kCallback, R"("Quillora")"},
      {"fail", kError, "it did not work"},
      {"object", kCallback, "800"},
      {"bytes", kCallback, "AAH+/w=="},
  };
  for (const bool with_answer : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.as) + (with_answer ? " with an answer" : ""));
      TestBridge t;
      auto answer = with_answer ? std::make_shared<FakeAnswer>() : nullptr;
      const std::string options = R"({"headers":{"X-Later":")" + std::string(c.as) + R"("}})";
      t.bridge->handle_message(t.page,
                               message_text("plugin:app|later", "{}", kCallback, kError, options),
                               kLocalPage, answer);
      // The new document arrives while the worker is on it.
      ++t.page->document_;
      t.run_posted();
      if (answer) {
        EXPECT_TRUE(answer->sent.empty());
      }
      ASSERT_EQ(t.page->scripts.size(), 1u);
      const std::string& script = t.page->scripts[0];
      EXPECT_EQ(script, "console.warn(\"[Quillora] Couldn't find callback id " +
                            std::to_string(c.target) +
                            ". This happens when the page was reloaded while a command was "
                            "still running.\");");
      EXPECT_EQ(script.find(c.value), std::string::npos);
      Delivery none = fetch(t, "0");
      EXPECT_EQ(none.value, R"("data not found")");
    }
  }
}

TEST(ReplyDelivery, GoneWebViewGetsNoScript) {
  TestBridge t;
  t.bridge->handle_message(t.page, message_text("plugin:app|later", "{}"), kLocalPage);
  t.page->alive_ = false;  // the window closed before the worker's answer arrived
  t.run_posted();
  EXPECT_TRUE(t.page->scripts.empty());
}

}  // namespace
}  // namespace quillora::bridge::testing
