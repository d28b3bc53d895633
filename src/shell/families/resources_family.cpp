#include "shell/families/families.h"
#include "shell/families/table_family.h"

namespace quillora::shell {

// Not filled in yet: the family is registered and recognises no operation.
std::unique_ptr<bridge::CommandFamily> make_resources_family(ShellContext&) {
  return std::make_unique<families::TableFamily>(
      "resources", std::vector<std::pair<std::string_view, families::TableFamily::Operation>>{});
}

}  // namespace quillora::shell
