// Family `webview`: the web views, each with its window, and where each sits in its window.
// Developer tools are not ours to open: internal_toggle_devtools is not an operation here, so
// the bridge answers it as not found.
#include <nlohmann/json.hpp>

#include "shell/families/families.h"
#include "shell/families/table_family.h"
#include "shell/families/window_target.h"
#include "shell/shell_context.h"

namespace quillora::shell {
namespace {

using bridge::BridgeReply;
using bridge::Invocation;
using families::Answer;
using families::synchronous;
using Operation = families::TableFamily::Operation;

// An operation about one web view: the calling one or the one named by `label`.
template <typename Query>
Operation about_webview(ShellContext& context, Query query) {
  return synchronous([&context, query](const Invocation& invocation) -> Answer {
    auto window = families::target_webview(context, invocation);
    if (!window) return Error{window.error()};
    return BridgeReply::ok(query(**window));
  });
}

}  // namespace

std::unique_ptr<bridge::CommandFamily> make_webview_family(ShellContext& context) {
  ShellContext& c = context;
  return std::make_unique<families::TableFamily>(
      "webview",
      std::vector<std::pair<std::string_view, Operation>>{
          {"get_all_webviews", synchronous([&c](const Invocation&) -> Answer {
             nlohmann::json list = nlohmann::json::array();
             for (NativeWindow* window : c.windows()) {
               auto page = window->page();
               if (page == nullptr) continue;
               list.push_back({{"label", page->webview_label()}, {"windowLabel", window->label()}});
             }
             return BridgeReply::ok(list);
           })},
          {"webview_position",
           about_webview(c,
                         [](NativeWindow& w) { return families::to_json(w.webview_position()); })},
          {"webview_size",
           about_webview(c, [](NativeWindow& w) { return families::to_json(w.webview_size()); })},
      });
}

}  // namespace quillora::shell
