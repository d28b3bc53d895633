/*
 * Finds the window an operation acts on and turns geometry and monitors into JSON. Both lookups
 * first settle on a label, then search differently: a window is asked for by its label, while a
 * web view is found by walking the windows and comparing the labels of their pages.
 */
#include "shell/families/window_target.h"

#include <nlohmann/json.hpp>

#include "bridge/args.h"

namespace quillora::shell::families {
namespace {

// The label the request names, or the calling page's label from `own`.
Result<std::string> requested_label(const bridge::Invocation& invocation,
                                    const std::string& (bridge::PageConnection::*own)() const) {
  bridge::Args args(invocation.request);
  auto named = args.optional_string("label");
  if (!named) return Error{named.error()};
  // A label in the request is taken before the page is looked at, so a request without a page can
  // still name its target.
  if (*named) return std::move(**named);
  if (invocation.page == nullptr) return make_error("the calling page has no window");
  return ((*invocation.page).*own)();
}

}  // namespace

Result<NativeWindow*> target_window(ShellContext& context, const bridge::Invocation& invocation) {
  auto label = requested_label(invocation, &bridge::PageConnection::window_label);
  if (!label) return Error{label.error()};
  if (NativeWindow* window = context.window(*label)) return window;
  return make_error("window `" + *label + "` not found");
}

Result<NativeWindow*> target_webview(ShellContext& context, const bridge::Invocation& invocation) {
  auto label = requested_label(invocation, &bridge::PageConnection::webview_label);
  if (!label) return Error{label.error()};
  // Windows without a page are skipped, as there is no web view label to compare; the first match
  // wins.
  for (NativeWindow* window : context.windows()) {
    auto page = window->page();
    if (page != nullptr && page->webview_label() == *label) return window;
  }
  return make_error("webview `" + *label + "` not found");
}

nlohmann::json to_json(const PhysicalPosition& position) {
  return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json to_json(const PhysicalSize& size) {
  return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json to_json(const Monitor& monitor) {
  return {{"name", monitor.name},
          {"size", to_json(monitor.size)},
          {"position", to_json(monitor.position)},
          {"scaleFactor", monitor.scale_factor}};
}

// Dereferencing picks the Monitor overload; passing the optional itself would call this function
// again without end.
nlohmann::json to_json(const std::optional<Monitor>& monitor) {
  return monitor ? to_json(*monitor) : nlohmann::json(nullptr);
}

}  // namespace quillora::shell::families
