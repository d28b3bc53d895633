#include "fakes.h"

namespace quillora::shell::testing {

void FakeWindow::toggle_maximize() {
  // A flag that was never set reads as false, so the first toggle maximizes.
  flags_["maximized"] = !flags_["maximized"];
  actions.push_back("toggle maximize");
}

void FakeWindow::minimize() {
  flags_["minimized"] = true;
  actions.push_back("minimize");
}

void FakeWindow::set_fullscreen(bool fullscreen) {
  flags_["fullscreen"] = fullscreen;
  actions.push_back(fullscreen ? "fullscreen" : "leave fullscreen");
}

void FakeWindow::run_editing_command(EditingCommand command) {
  // The question mark remains for a value that no case covers, so it shows up in the recorded
  // action.
  const char* name = "?";
  switch (command) {
    case EditingCommand::kCopy:
      name = "copy";
      break;
    case EditingCommand::kCut:
      name = "cut";
      break;
    case EditingCommand::kPaste:
      name = "paste";
      break;
    case EditingCommand::kSelectAll:
      name = "select all";
      break;
    case EditingCommand::kUndo:
      name = "undo";
      break;
    case EditingCommand::kRedo:
      name = "redo";
      break;
  }
  actions.push_back(std::string("edit ") + name);
}

void FakeWindow::set_menu_bar(std::shared_ptr<menu::MenuNode> menu) {
  menu_bar = std::move(menu);
  // Counts each call, so setting the same menu again can still be noticed.
  ++menu_bar_shows;
}

void FakeWindow::popup_menu(std::shared_ptr<menu::MenuNode> menu,
                            std::optional<PhysicalPosition> position) {
  popups.emplace_back(std::move(menu), position);
}

// The left and top edges belong to a monitor, the right and bottom ones do not: with x 0 and width
// 1920, the point 1919 is inside and 1920 belongs to the neighbour. The sizes are cast to signed
// so that monitors at negative positions compare correctly. If monitors overlap, the first in the
// list wins.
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
  // The text must be a valid semantic version, because the parse result is dereferenced at once.
  settings_.package_identity.version = *settings::SemanticVersion::parse("2.3.4-beta.1");
}

// Returns a borrowed pointer, or null when no window has the label.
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

// Each window has its own allocation, so the returned reference stays valid while more windows are
// added, until destroy_window removes this one.
FakeWindow& FakeContext::add_window(const std::string& label) {
  windows_.push_back(std::make_unique<FakeWindow>(label));
  return *windows_.back();
}

// The label must name an existing window.
void FakeContext::replace_document(const std::string& label) {
  window_listeners_.document_changed(*window(label));
}

void FakeContext::destroy_window(const std::string& label) {
  NativeWindow* gone = window(label);
  // The listeners are told first, while the window can still be used. Its page is then marked as
  // gone for those who still share it, and only then is the window erased, which frees it.
  window_listeners_.window_destroyed(*gone);
  static_cast<FakeWindow*>(gone)->page_->alive_ = false;
  std::erase_if(windows_, [&](const auto& window) { return window.get() == gone; });
}

// The callback ids, the page address and the empty headers are fixed, so a test varies only the
// command, the body, the responder and the page.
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
          std::shared_ptr<bridge::PageConnection> page) {
  Reply reply;
  // The callback writes into the local `reply` by reference, so the family has to answer before
  // handle() returns.
  auto responder = std::make_shared<bridge::ReplySlot>([&reply](bridge::BridgeReply r) {
    reply.answered = true;
    reply.is_error = r.is_error();
    // Bytes are kept as they are. Other replies, errors included, are parsed from their JSON text.
    if (r.kind() == bridge::BridgeReply::Kind::kBytes) {
      reply.is_bytes = true;
      reply.bytes = r.bytes();
    } else {
      reply.value = nlohmann::json::parse(r.json_text());
    }
  });
  bridge::Invocation invocation =
      make_invocation("plugin:" + std::string(family.name()) + "|" + std::string(operation),
                      std::move(body), responder, std::move(page));
  // An operation the family doesn't know gives false here.
  reply.handled = family.handle(operation, invocation);
  return reply;
}

// Through text, as a page's arguments arrive: the reader gives non-negative integers as
// unsigned numbers, which C++ literals in a test are not.
bridge::BridgeBody as_sent(const nlohmann::json& args) {
  return bridge::BridgeBody::from_json(nlohmann::json::parse(args.dump()));
}

// Falls back to a new page when the context has no such window, so a test can also call from a
// label it never added.
std::shared_ptr<bridge::PageConnection> page_of(FakeContext& context, const std::string& caller) {
  NativeWindow* window = context.window(caller);
  return window != nullptr ? window->page() : std::make_shared<FakePage>(caller);
}

}  // namespace

Reply call(bridge::CommandFamily& family, std::string_view operation, const nlohmann::json& args,
           const std::string& caller) {
  return run(family, operation, as_sent(args), std::make_shared<FakePage>(caller));
}

Reply call_with_bytes(bridge::CommandFamily& family, std::string_view operation,
                      bridge::Bytes bytes, const std::string& caller) {
  return run(family, operation, bridge::BridgeBody::from_bytes(std::move(bytes)),
             std::make_shared<FakePage>(caller));
}

Reply call(FakeContext& context, bridge::CommandFamily& family, std::string_view operation,
           const nlohmann::json& args, const std::string& caller) {
  return run(family, operation, as_sent(args), page_of(context, caller));
}

Reply call_with_bytes(FakeContext& context, bridge::CommandFamily& family,
                      std::string_view operation, const std::string& caller) {
  // The content is arbitrary; what counts is that the body is bytes and not JSON.
  return run(family, operation, bridge::BridgeBody::from_bytes({1, 2, 3}),
             page_of(context, caller));
}

}  // namespace quillora::shell::testing
