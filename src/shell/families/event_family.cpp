// Family `event`: named events between pages and the shell.
//
//   listen    {event, handler, target?}  -> listener id (number)
//   unlisten  {event, id}                -> null
//   emit      {event, payload?}          -> null; every listener of the event
//   emit_to   {target, event, payload?}  -> null; the listeners that hear `target`
//
// Listeners live in the hub per web view and go with the web view's document: a navigation or
// reload, or the window's end, drops them. The hub is the shell's (ShellContext::events()); the
// shell's own events (menu activations, file drags) reach the pages through it by
// ShellContext::emit_event.
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "bridge/args.h"
#include "bridge/json_text.h"
#include "shell/families/event_hub.h"
#include "shell/families/event_registry.h"
#include "shell/families/families.h"
#include "shell/families/table_family.h"
#include "shell/shell_context.h"
#include "url/utf8.h"

namespace quillora::shell {
namespace {

using bridge::Args;
using bridge::BridgeReply;
using bridge::BridgeRequest;
using bridge::Invocation;
using families::Answer;
using families::EventHub;
using nlohmann::json;

// A name argument (event or target label) that is present and well-formed.
Result<std::string> name_arg(const Args& args, std::string_view key) {
  auto name = args.string(key);
  if (!name) return name;
  if (!families::is_event_name(*name)) {
    return args.error(key, std::string(families::kEventNameRule));
  }
  return name;
}

// `payload` as JSON text; absent means null.
std::string payload_arg(const Args& args) {
  const nlohmann::json* payload = args.optional_value("payload");
  return payload != nullptr ? bridge::to_json_text(*payload) : "null";
}

// listen: `event`, `handler`, then the optional `target`.
struct ListenRequest {
  std::string event;
  std::uint32_t handler = 0;
  std::optional<std::string> target;
};

Result<ListenRequest> decode_listen_request(const BridgeRequest& request) {
  const Args args(request);
  auto event = name_arg(args, "event");
  if (!event) return Error{event.error()};
  auto handler = args.u64("handler");
  if (!handler) return Error{handler.error()};
  if (*handler > std::numeric_limits<std::uint32_t>::max()) {
    return args.error("handler",
                      "a handler is a callback id the page registered with registerCallback "
                      "(0 to 4294967295)");
  }
  auto target = args.optional_string("target");
  if (!target) return Error{target.error()};
  if (*target && !families::is_event_name(**target)) {
    return args.error("target", std::string(families::kEventNameRule));
  }
  return ListenRequest{std::move(*event), static_cast<std::uint32_t>(*handler), std::move(*target)};
}

// unlisten: `event`, then the listener's `id`.
struct UnlistenRequest {
  std::string event;
  std::uint64_t id = 0;
};

Result<UnlistenRequest> decode_unlisten_request(const BridgeRequest& request) {
  const Args args(request);
  auto event = name_arg(args, "event");
  if (!event) return Error{event.error()};
  auto id = args.u64("id");
  if (!id) return Error{id.error()};
  return UnlistenRequest{std::move(*event), *id};
}

// emit: `event` and the optional `payload`; emit_to: `target` first.
struct EmitRequest {
  std::optional<std::string> target;
  std::string event;
  std::string payload_json;
};

Result<EmitRequest> decode_emit_request(const BridgeRequest& request, bool targeted) {
  const Args args(request);
  std::optional<std::string> target;
  if (targeted) {
    auto label = name_arg(args, "target");
    if (!label) return Error{label.error()};
    target = std::move(*label);
  }
  auto event = name_arg(args, "event");
  if (!event) return Error{event.error()};
  return EmitRequest{std::move(target), std::move(*event), payload_arg(args)};
}

Answer listen(EventHub& hub, const Invocation& invocation) {
  auto request = decode_listen_request(invocation.request);
  if (!request) return Error{request.error()};
  auto id = hub.listen(invocation.page, std::move(request->event), std::move(request->target),
                       request->handler);
  if (!id) return Error{id.error()};
  return BridgeReply::ok(*id);
}

Answer unlisten(EventHub& hub, const Invocation& invocation) {
  auto request = decode_unlisten_request(invocation.request);
  if (!request) return Error{request.error()};
  if (request->id > std::numeric_limits<families::ListenerId>::max() ||
      !hub.unlisten(*invocation.page, request->event,
                    static_cast<families::ListenerId>(request->id))) {
    return make_error("event listener " + std::to_string(request->id) + " of event \"" +
                      request->event + "\" not found in this web view");
  }
  return BridgeReply::ok(nullptr);
}

Answer emit(ShellContext& context, const Invocation& invocation, bool targeted) {
  auto request = decode_emit_request(invocation.request, targeted);
  if (!request) return Error{request.error()};
  context.emit_event(request->event, request->payload_json,
                     request->target ? std::string_view(*request->target) : std::string_view());
  return BridgeReply::ok(nullptr);
}

// File names as the page gets them: a name is whatever bytes the file system holds, and
// those that are not UTF-8 show each bad sequence as U+FFFD, as a page's TextDecoder would.
json path_texts(const std::vector<std::string>& paths) {
  json texts = json::array();
  for (const std::string& path : paths) texts.push_back(url::replace_invalid_utf8(path));
  return texts;
}

// Files dragged from outside over a window, as events to that window's listeners:
// "drag-enter" {paths, position}, "drag-over" {position}, "drag-drop" {paths, position} and
// "drag-leave" (null); positions are physical pixels in the web view.
void emit_drag(ShellContext& context, NativeWindow& window, const DragEvent& drag) {
  json position = {{"x", drag.position.x}, {"y", drag.position.y}};
  switch (drag.kind) {
    case DragKind::kEnter:
      return context.emit_event(
          "drag-enter",
          bridge::to_json_text(json{{"paths", path_texts(drag.paths)}, {"position", position}}),
          window.label());
    case DragKind::kOver:
      return context.emit_event("drag-over", bridge::to_json_text(json{{"position", position}}),
                                window.label());
    case DragKind::kDrop:
      return context.emit_event(
          "drag-drop",
          bridge::to_json_text(json{{"paths", path_texts(drag.paths)}, {"position", position}}),
          window.label());
    case DragKind::kLeave:
      return context.emit_event("drag-leave", "null", window.label());
  }
}

// What the pages hear of their windows: file drags as events; a replaced document or a closed
// window takes its listeners with it.
class WindowEventsToPages final : public WindowListener {
 public:
  WindowEventsToPages(ShellContext& context, EventHub& hub) : context_(context), hub_(hub) {}
  void drag(NativeWindow& window, const DragEvent& drag) override {
    emit_drag(context_, window, drag);
  }
  void document_changed(NativeWindow& window) override {
    hub_.drop_webview(window.page()->webview_label());
  }
  void window_destroyed(NativeWindow& window) override {
    hub_.drop_webview(window.page()->webview_label());
  }

 private:
  ShellContext& context_;
  EventHub& hub_;
};

}  // namespace

std::unique_ptr<bridge::CommandFamily> make_event_family(ShellContext& context) {
  EventHub& hub = context.events();
  context.add_window_listener(std::make_shared<WindowEventsToPages>(context, hub));
  // The page side of listen/unlisten: every document gets it.
  context.add_page_script(families::event_registry_script());

  using families::synchronous;
  using Operation = families::TableFamily::Operation;
  return std::make_unique<families::TableFamily>(
      "event",
      std::vector<std::pair<std::string_view, Operation>>{
          {"listen", synchronous([&hub](const Invocation& i) { return listen(hub, i); })},
          {"unlisten", synchronous([&hub](const Invocation& i) { return unlisten(hub, i); })},
          {"emit",
           synchronous([&context](const Invocation& i) { return emit(context, i, false); })},
          {"emit_to",
           synchronous([&context](const Invocation& i) { return emit(context, i, true); })},
      });
}

}  // namespace quillora::shell
