#include "fakes.h"

namespace quillora::shell::testing {

std::optional<Monitor> FakeBackend::monitor_from_point(PhysicalPosition point) const {
  for (const Monitor& m : monitors_) {
    if (point.x >= m.position.x && point.y >= m.position.y &&
        point.x < m.position.x + static_cast<std::int32_t>(m.size.width) &&
        point.y < m.position.y + static_cast<std::int32_t>(m.size.height)) {
      return m;
    }
  }
  return std::nullopt;
}

FakeContext::FakeContext() {
  settings_.identifier = "com.example.test";
  settings_.package_identity.name = "quillora";
  settings_.package_identity.version = *settings::SemanticVersion::parse("2.3.4-beta.1");
}

NativeWindow* FakeContext::window(std::string_view label) {
  for (auto& window : windows_) {
    if (window->label() == label) return window.get();
  }
  return nullptr;
}

std::vector<NativeWindow*> FakeContext::windows() {
  std::vector<NativeWindow*> all;
  for (auto& window : windows_) all.push_back(window.get());
  return all;
}

FakeWindow& FakeContext::add_window(const std::string& label) {
  windows_.push_back(std::make_unique<FakeWindow>(label));
  return *windows_.back();
}

bridge::Invocation make_invocation(std::string command, bridge::BridgeBody body,
                                   bridge::Responder responder,
                                   std::shared_ptr<bridge::PageConnection> page) {
  return bridge::Invocation{
      .request =
          bridge::BridgeRequest{
              .command = std::move(command),
              .callback = 1,
              .error = 2,
              .page_url = *url::Url::parse("http://127.0.0.1:1420/"),
              .body = std::move(body),
              .headers = {},
              .invoke_key = {},
          },
      .entries = {},
      .responder = std::move(responder),
      .page = std::move(page),
  };
}

namespace {

Reply run(bridge::CommandFamily& family, std::string_view operation, bridge::BridgeBody body,
          const std::string& caller) {
  Reply reply;
  auto responder = std::make_shared<bridge::ReplySlot>([&reply](bridge::BridgeReply r) {
    reply.answered = true;
    reply.is_error = r.is_error();
    if (r.kind() == bridge::BridgeReply::Kind::kBytes) {
      reply.is_bytes = true;
      reply.bytes = r.bytes();
    } else {
      reply.value = nlohmann::json::parse(r.json_text());
    }
  });
  bridge::Invocation invocation =
      make_invocation("plugin:" + std::string(family.name()) + "|" + std::string(operation),
                      std::move(body), responder, std::make_shared<FakePage>(caller));
  reply.handled = family.handle(operation, invocation);
  return reply;
}

}  // namespace

Reply call(bridge::CommandFamily& family, std::string_view operation, const nlohmann::json& args,
           const std::string& caller) {
  // Through text, as on the wire: the reader gives non-negative integers as unsigned.
  return run(family, operation, bridge::BridgeBody::from_json(nlohmann::json::parse(args.dump())),
             caller);
}

Reply call_with_bytes(bridge::CommandFamily& family, std::string_view operation,
                      bridge::Bytes bytes, const std::string& caller) {
  return run(family, operation, bridge::BridgeBody::from_bytes(std::move(bytes)), caller);
}

}  // namespace quillora::shell::testing
