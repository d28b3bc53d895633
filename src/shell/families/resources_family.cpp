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

void close(families::ResourceTable& table, Invocation& invocation) {
  bridge::Args args(invocation.request);
  auto rid = args.u64("rid");
  if (!rid) return (void)invocation.responder->reply(BridgeReply::error(rid.error()));
  auto closed = table.close(*rid);
  invocation.responder->reply(closed ? BridgeReply::ok(nullptr)
                                     : BridgeReply::error(closed.error()));
}

// A window's objects go with it.
class ReleaseWithWindow final : public WindowListener {
 public:
  explicit ReleaseWithWindow(families::ResourceTable& table) : table_(table) {}
  void window_destroyed(NativeWindow& window) override { table_.close_owned_by(window.label()); }

 private:
  families::ResourceTable& table_;
};

}  // namespace

std::unique_ptr<bridge::CommandFamily> make_resources_family(ShellContext& context) {
  families::ResourceTable& table = context.resources();
  context.add_window_listener(std::make_shared<ReleaseWithWindow>(table));
  return std::make_unique<families::TableFamily>(
      "resources", std::vector<std::pair<std::string_view, Operation>>{
                       {"close", [&table](Invocation& invocation) { close(table, invocation); }}});
}

}  // namespace quillora::shell
