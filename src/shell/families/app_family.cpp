/*
 * Builds the `app` family as a table of three synchronous operations, each of which ignores its
 * invocation and answers with a string: the packaged name, the packaged version or the shell's own
 * version.
 */
#include <nlohmann/json.hpp>

#include "shell/families/app_family.h"
#include "shell/families/families.h"
#include "shell/families/table_family.h"
#include "shell/shell_context.h"

namespace quillora::shell {

std::unique_ptr<bridge::CommandFamily> make_app_family(ShellContext& context) {
  using bridge::BridgeReply;
  using bridge::Invocation;
  using families::Answer;
  using families::synchronous;
  using Operation = families::TableFamily::Operation;
  // The settings are read-only and live as long as the process.
  const settings::PackageIdentity& identity = context.settings().package_identity;
  return std::make_unique<families::TableFamily>(
      "app", std::vector<std::pair<std::string_view, Operation>>{
                 {"name", synchronous([&identity](const Invocation&) -> Answer {
                    return BridgeReply::ok(identity.name);
                  })},
                 {"version", synchronous([&identity](const Invocation&) -> Answer {
                    // Formatted anew on each call, with any pre-release and build identifiers, as
                    // in 1.2.0-beta.1+5.
                    return BridgeReply::ok(identity.version.to_string());
                  })},
                 {"shell_version", synchronous([](const Invocation&) -> Answer {
                    // The constant is a string_view, so the reply gets a string of its own.
                    return BridgeReply::ok(std::string(families::kShellVersion));
                  })},
             });
}

}  // namespace quillora::shell
