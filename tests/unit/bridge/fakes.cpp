/*
 * Builds the bridge that the tests drive, together with the requests and messages they put through
 * it. A test shapes a request with post() and set(), scheme() hands it to the bridge, and
 * TestFamily answers through the invocation's responder, either at once or from a second thread.
 * Work meant for the main thread waits in `posted` until run_posted() is called, so the test
 * decides when it happens. The policy rows and the family's operations have to be kept in step: a
 * new operation of the test family without a row is refused before the family sees it.
 */
#include "fakes.h"

#include <array>
#include <nlohmann/json.hpp>
#include <thread>

#include "common/ascii.h"

namespace quillora::bridge::testing {
namespace {

constexpr std::array<std::string_view, 1> kMainWindow = {"main"};
// What the test policy allows, all for local pages of the window "main". "plugin:app|missing"
// is allowed but the family lacks it; "plugin:app" has no operation; the tray family is not
// registered.
constexpr std::array<policy::PolicyRow, 11> kRows = {{
    {"plugin:app|name", kMainWindow},
    {"plugin:app|object", kMainWindow},
    {"plugin:app|list", kMainWindow},
    {"plugin:app|bytes", kMainWindow},
    {"plugin:app|number", kMainWindow},
    {"plugin:app|fail", kMainWindow},
    {"plugin:app|later", kMainWindow},
    {"plugin:app|missing", kMainWindow},
    {"plugin:app", kMainWindow},
    {"plugin:tray|new", kMainWindow},
    {"plugin:app|echo_header", kMainWindow},
}};

class TestFamily final : public CommandFamily {
 public:
  std::string_view name() const override { return "app"; }
  std::vector<std::string_view> operations() const override {
    return {"name", "object", "list", "bytes", "number", "fail", "echo_header", "later"};
  }

  // Returns false, with nothing replied, for an operation the family does not know; the bridge
  // then words the refusal itself, as in "Command missing not found".
  bool handle(std::string_view operation, Invocation& invocation) override {
    std::optional<BridgeReply> reply;
    if (operation == "later") {
      const std::string* as = invocation.request.header("X-Later");
      reply = as ? at_once(*as, invocation) : BridgeReply::ok(nlohmann::json("from a worker"));
      // An "X-Later" value that at_once() does not know, "later" itself included, ends here before
      // a thread is started.
      if (!reply) return false;
      // The thread uses `reply` by reference, which holds because join() waits for it while the
      // local is still alive. The responder has its reply when this returns, but got it off the
      // main thread, so the answer goes through `posted`.
      std::thread([slot = invocation.responder, &reply] { slot->reply(std::move(*reply)); }).join();
      return true;
    }
    reply = at_once(operation, invocation);
    if (!reply) return false;
    invocation.responder->reply(std::move(*reply));
    return true;
  }

 private:
  // The reply of each operation that answers while the request is handled.
  static std::optional<BridgeReply> at_once(std::string_view operation,
                                            const Invocation& invocation) {
    if (operation == "name") return BridgeReply::ok(nlohmann::json("Quillora"));
    if (operation == "object") {
      // Each inner pair starts with a string, so the braces make a JSON object and not an array of
      // arrays.
      return BridgeReply::ok(nlohmann::json{{"width", 800}, {"height", 600}});
    }
    if (operation == "list") return BridgeReply::ok(nlohmann::json::array({"a", "b"}));
    // The bytes 254 and 255 never occur in UTF-8, so this body cannot pass for text.
    if (operation == "bytes") return BridgeReply::ok_bytes({0, 1, 254, 255});
    if (operation == "number") return BridgeReply::ok(nlohmann::json(42));
    if (operation == "fail") return BridgeReply::error("it did not work");
    if (operation == "echo_header") {
      const std::string* value = invocation.request.header("X-Test");
      // A missing header gives null, which a test can tell from a header that is present but
      // empty.
      return BridgeReply::ok(value ? nlohmann::json(*value) : nlohmann::json(nullptr));
    }
    return std::nullopt;
  }
};

}  // namespace

std::optional<std::string> FakeSchemeRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers_) {
    if (equals_ignoring_ascii_case(key, name)) return value;
  }
  return std::nullopt;
}

FakeSchemeRequest FakeSchemeRequest::post(std::string_view command, std::string_view json_body,
                                          std::string_view origin) {
  FakeSchemeRequest request;
  // The command is used as it stands, so the caller does the percent-encoding:
  // "plugin%3Aapp%7Cname" becomes the path "/plugin%3Aapp%7Cname".
  request.path_ = "/" + std::string(command);
  request.set("Content-Type", "application/json")
      .set(wire::kKeyHeader, kKey)
      .set("Origin", origin)
      .set(wire::kCallbackHeader, "11")
      .set(wire::kErrorHeader, "12");
  request.body_.assign(json_body.begin(), json_body.end());
  return request;
}

FakeSchemeRequest& FakeSchemeRequest::set(std::string_view name, std::string_view value) {
  // Removing first keeps one entry per name whatever its case: after post(), setting "origin"
  // replaces "Origin" instead of adding a second header that header() would never reach.
  remove(name);
  headers_.emplace_back(name, value);
  return *this;
}

FakeSchemeRequest& FakeSchemeRequest::remove(std::string_view name) {
  std::erase_if(headers_,
                [&](const auto& header) { return equals_ignoring_ascii_case(header.first, name); });
  return *this;
}

std::unique_ptr<CommandFamily> make_test_family() { return std::make_unique<TestFamily>(); }

TestBridge::TestBridge() {
  // The policy has to exist before the configuration takes its raw pointer; this object keeps
  // ownership of it.
  policy = policy::AccessPolicy::from_rows(
      kRows, policy::PolicyContext::for_main_address(url::Url::parse("http://127.0.0.1:1420/")));
  BridgeConfig config;
  config.invoke_key = std::string(kKey);
  config.policy = policy.get();
  config.families = &families;
  config.command_handler = &handler;
  // The lock is needed because the "later" operation posts from its own thread.
  config.post_to_main = [this](std::function<void()> task) {
    std::lock_guard lock(posted_mutex);
    posted.push_back(std::move(task));
  };
  // The configuration holds only the address of `families`, so the registry can be filled
  // afterwards. It has to be, since the data-channel family is made by the bridge itself.
  bridge = std::make_unique<PageBridge>(std::move(config));
  (void)families.add(make_test_family());
  (void)families.add(bridge->make_data_channel_family());
}

void TestBridge::run_posted() {
  std::vector<std::function<void()>> tasks;
  {
    // The tasks are taken out under the lock and run without it, so a task may post another
    // without deadlocking. Such a task waits for the next call.
    std::lock_guard lock(posted_mutex);
    tasks.swap(posted);
  }
  for (auto& task : tasks) task();
}

std::optional<SchemeResponse> TestBridge::scheme(FakeSchemeRequest& request) {
  std::optional<SchemeResponse> response;
  bridge->handle_scheme_request(page, request,
                                [&response](SchemeResponse sent) { response = std::move(sent); });
  // Delivers an answer that was queued for the main thread; without it a "later" request would
  // come back as unanswered.
  run_posted();
  return response;
}

std::pair<std::string, std::string> TestBridge::call(std::string_view command,
                                                     std::string_view json_body) {
  FakeSchemeRequest request = FakeSchemeRequest::post(command, json_body);
  auto response = scheme(request);
  if (!response) return {"<no response>", ""};
  return {body_text(*response), header_of(*response, wire::kReplyKindHeader)};
}

std::string body_text(const SchemeResponse& response) {
  return std::string(response.body.begin(), response.body.end());
}

std::string header_of(const SchemeResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (equals_ignoring_ascii_case(key, name)) return value;
  }
  return "<absent>";
}

std::string message_text(std::string_view command, std::string_view payload_json,
                         std::uint32_t callback, std::uint32_t error, std::string_view options_json,
                         std::string_view key, std::string_view document) {
  // Both JSON arguments are parsed first, so malformed text throws here and never reaches the
  // decoder. The dump lists members in sorted order, not in the order written below.
  nlohmann::json message = {
      {"cmd", command},
      {"callback", callback},
      {"error", error},
      {"payload", nlohmann::json::parse(payload_json)},
      {"options", nlohmann::json::parse(options_json)},
      {std::string(wire::kKeyMember), key},
      {std::string(wire::kDocumentMember), document},
  };
  return message.dump();
}

}  // namespace quillora::bridge::testing
