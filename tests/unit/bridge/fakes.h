// Stand-ins for what the platform backend hands the bridge: a web view connection that records
// the scripts evaluated in it, a scheme request built from parts, and a bridge wired to a small
// policy, a test family and the application's command table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_table.h"
#include "bridge/family_registry.h"
#include "bridge/page_bridge.h"
#include "policy/access_policy.h"

namespace quillora::bridge::testing {

inline constexpr std::string_view kKey = "rGq9!p[Ce]7x}W2a+Lv&";  // 20 Z85 characters
inline constexpr std::string_view kLocalPage = "http://127.0.0.1:1420/index.html";
inline constexpr std::string_view kRemotePage = "https://elsewhere.example/page";

class FakePage final : public PageConnection {
 public:
  const std::string& window_label() const override { return label_; }
  const std::string& webview_label() const override { return label_; }
  bool alive() const override { return alive_; }
  void evaluate_script(const std::string& script) override { scripts.push_back(script); }
  std::uint64_t document() const override { return document_; }

  std::vector<std::string> scripts;
  bool alive_ = true;
  std::uint64_t document_ = 0;

 private:
  std::string label_ = "main";
};

class FakeSchemeRequest final : public SchemeRequest {
 public:
  std::string method() const override { return method_; }
  std::string path() const override { return path_; }
  std::optional<std::string> header(std::string_view name) const override;
  std::vector<std::pair<std::string, std::string>> headers() const override { return headers_; }
  std::optional<Bytes> body(std::size_t limit) override {
    body_read = true;
    if (body_.size() > limit) return std::nullopt;
    return body_;
  }

  // A POST that the bootstrap would send: key, Origin, ids and a JSON body.
  static FakeSchemeRequest post(std::string_view command, std::string_view json_body,
                                std::string_view origin = "http://127.0.0.1:1420");
  FakeSchemeRequest& set(std::string_view name, std::string_view value);
  FakeSchemeRequest& remove(std::string_view name);

  std::string method_ = "POST";
  std::string path_ = "/";
  std::vector<std::pair<std::string, std::string>> headers_;
  Bytes body_;
  bool body_read = false;
};

// A family named "app" with operations that answer in each of the shapes a reply can take:
// "name" a string, "object" an object, "list" an array, "bytes" raw bytes, "number" 42,
// "fail" an error, "later" a string from another thread (or, with the header "X-Later" naming
// one of the others, that operation's reply from another thread).
std::unique_ptr<CommandFamily> make_test_family();

std::string body_text(const SchemeResponse& response);
// The value of a response header, or "<absent>".
std::string header_of(const SchemeResponse& response, std::string_view name);

// A bridge wired like the shell wires it, with tasks for the main thread queued in `posted`.
struct TestBridge {
  TestBridge();
  // Runs the queued main-thread tasks, as the event loop would.
  void run_posted();
  // Sends `request` over the scheme transport; the response, or nothing when none was sent.
  std::optional<SchemeResponse> scheme(FakeSchemeRequest& request);
  // The body of the scheme response to a JSON request, with its reply kind ("ok"/"error").
  std::pair<std::string, std::string> call(std::string_view command, std::string_view json_body);

  std::unique_ptr<policy::AccessPolicy> policy;
  FamilyRegistry families;
  CommandHandler handler = app::CommandTable::application().handler();
  std::vector<std::function<void()>> posted;
  std::mutex posted_mutex;
  std::unique_ptr<PageBridge> bridge;
  std::shared_ptr<FakePage> page = std::make_shared<FakePage>();
};

// A posted message as the bootstrap writes it.
std::string message_text(std::string_view command, std::string_view payload_json,
                         std::uint32_t callback = 1, std::uint32_t error = 2,
                         std::string_view options_json = "{}", std::string_view key = kKey,
                         std::string_view document = kLocalPage);

}  // namespace quillora::bridge::testing
