// The shell's built-in command families, in registration order: path, event, window,
// webview, app, resources, image, menu.
#pragma once

#include <memory>
#include <vector>

#include "bridge/invocation.h"
#include "shell/shell_context.h"

namespace quillora::shell {

std::vector<std::unique_ptr<bridge::CommandFamily>> make_builtin_families(ShellContext& context);

}  // namespace quillora::shell
