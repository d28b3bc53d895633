// Used only while the built-in families are not part of the build.
#include "shell/builtin_families.h"

namespace quillora::shell {

std::vector<std::unique_ptr<bridge::CommandFamily>> make_builtin_families(ShellContext&) {
  return {};
}

}  // namespace quillora::shell
