/*
 * Carries one operation from a test to a command family and brings its answer back as a plain
 * value. The call functions prepare a body and hand it to run, which builds the invocation, picks
 * the caller's page and lets the family write into a Reply through the responder. The context owns
 * the windows and passes their document changes and destruction to the registered listeners. A
 * test adds a window before it replaces its document or destroys it by label.
 */
#include "fakes.h"

#include <stdexcept>

#include "bridge/json_text.h"

namespace quillora::shell::testing {

const settings::AppSettings& EventContext::settings() const {
  throw std::logic_error("the event and menu families do not read the settings");
}

Backend& EventContext::backend() {
  throw std::logic_error("the event and menu families do not use the backend");
}

NativeWindow* EventContext::window(std::string_view label) {
  for (auto& window : windows_) {
    if (window->label() == label) return window.get();
  }
  return nullptr;
}

std::vector<NativeWindow*> EventContext::windows() {
  std::vector<NativeWindow*> all;
  for (auto& window : windows_) all.push_back(window.get());
  return all;
}

MenuWindow& EventContext::add_window(const std::string& label) {
  windows_.push_back(std::make_unique<MenuWindow>(label));
  return *windows_.back();
}

// The label has to name an existing window, because the lookup result is dereferenced directly.
void EventContext::replace_document(const std::string& label) {
  window_listeners_.document_changed(*window(label));
}

void EventContext::destroy_window(const std::string& label) {
  NativeWindow* gone = window(label);
  // Listeners run first, while the window they receive still exists. The page is marked dead next,
  // since shared pointers to it can outlive the window erased last.
  window_listeners_.window_destroyed(*gone);
  static_cast<MenuWindow*>(gone)->page_->alive_ = false;
  std::erase_if(windows_, [&](const auto& window) { return window.get() == gone; });
}

namespace {

Reply run(EventContext& context, bridge::CommandFamily& family, std::string_view operation,
          bridge::BridgeBody body, const std::string& caller) {
  Reply reply;
  bridge::Invocation invocation{
      .request =
          bridge::BridgeRequest{
              .command = "plugin:" + std::string(family.name()) + "|" + std::string(operation),
              .page_url = *url::Url::parse("http://127.0.0.1:1420/"),
              .body = std::move(body),
              .headers = {},
              .invoke_key = {},
          },
      .entries = {},
      .responder = std::make_shared<bridge::ReplySlot>([&reply](bridge::BridgeReply r) {
        // This writes into the local reply of run, so the operation has to answer before run
        // returns.
        reply.answered = true;
        reply.is_error = r.is_error();
        reply.value = bridge::parse_json(r.json_text()).value();
      }),
      .page = nullptr,
  };
  NativeWindow* window = context.window(caller);
  // A caller without a window gets a fresh page with that label, so a test can call from a page
  // the context does not know.
  invocation.page = window != nullptr ? window->page() : std::make_shared<RecordingPage>(caller);
  reply.handled = family.handle(operation, invocation);
  return reply;
}

}  // namespace

Reply call(EventContext& context, bridge::CommandFamily& family, std::string_view operation,
           const nlohmann::json& args, const std::string& caller) {
  // Through text, as a page's arguments arrive: the reader gives non-negative integers as
  // unsigned numbers, which C++ literals in a test are not.
  auto decoded = bridge::parse_json(args.dump()).value();
  return run(context, family, operation, bridge::BridgeBody::from_json(std::move(decoded)), caller);
}

Reply call_with_bytes(EventContext& context, bridge::CommandFamily& family,
                      std::string_view operation, const std::string& caller) {
  // The three bytes only make the body something other than JSON.
  return run(context, family, operation, bridge::BridgeBody::from_bytes({1, 2, 3}), caller);
}

}  // namespace quillora::shell::testing
