// Family `path`, the parts tests reach directly.
#pragma once

#include <string>
#include <string_view>

#include "bridge/request.h"
#include "common/result.h"
#include "shell/families/base_folders.h"
#include "shell/families/path_rules.h"

namespace quillora::shell::families {

// plugin:path|resolve_directory with the system's folders given by `lookup`: `directory` names
// a base folder, the optional `path` is joined onto it and must stay inside it. Returns the
// joined path or the exact error text.
Result<std::string> resolve_directory(const bridge::BridgeRequest& request,
                                      std::string_view identifier, const FolderLookup& lookup,
                                      PathStyle style);

}  // namespace quillora::shell::families
