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
using families::Answer;
using Operation = families::TableFamily::Operation;

// close: the object's resource id `rid`.
Answer close(families::ResourceTable& table, const Invocation& invocation) {
  auto rid = bridge::Args(invocation.request).u64("rid");
  if (!rid) return Error{rid.error()};
  if (auto closed = table.close(*rid); !closed) return Error{closed.error()};
  return BridgeReply::ok(nullptr);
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
                       {"close", families::synchronous([&table](const Invocation& invocation) {
                          return close(table, invocation);
                        })}});
}

}  // namespace quillora::shell
