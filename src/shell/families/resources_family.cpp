// Family `resources`: releasing the native objects (images, menus, items) pages hold by id.
// A window's objects are also released when the window goes.
#include <nlohmann/json.hpp>

#include "bridge/args.h"
#include "shell/families/families.h"
#include "shell/families/resource_table.h"
#include "shell/families/table_family.h"
#include "shell/shell_context.h"

namespace quillora::shell {
namespace {

using bridge::BridgeReply;
using bridge::Invocation;
using Operation = families::TableFamily::Operation;

void close(Invocation& invocation) {
  bridge::Args args(invocation.request);
  auto rid = args.u64("rid");
  if (!rid) return (void)invocation.responder->reply(BridgeReply::error(rid.error()));
  auto closed = families::shared_resource_table().close(*rid);
  invocation.responder->reply(closed ? BridgeReply::ok(nullptr)
                                     : BridgeReply::error(closed.error()));
}

}  // namespace

std::unique_ptr<bridge::CommandFamily> make_resources_family(ShellContext& context) {
  // Other families may want to hear of a closing window too: keep what is already there.
  auto& hook = context.hooks().window_destroyed;
  hook = [previous = std::move(hook)](NativeWindow& window) {
    families::shared_resource_table().close_owned_by(window.label());
    if (previous) previous(window);
  };
  return std::make_unique<families::TableFamily>(
      "resources", std::vector<std::pair<std::string_view, Operation>>{{"close", close}});
}

}  // namespace quillora::shell
