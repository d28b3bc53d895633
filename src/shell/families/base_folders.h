// The named base folders of plugin:path|resolve_directory.
//
// "app_*" folders are the user's folder of that kind followed by the application identifier;
// app_log is the local data folder, the identifier, then "logs". The rest are the system's
// own folders (platform::KnownFolder). Thread-safe.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/folders.h"
#include "shell/families/path_rules.h"

namespace quillora::shell::families {

// Answers where a system folder is; platform::known_folder in the program, a table in tests.
using FolderLookup = std::function<std::optional<std::string>(platform::KnownFolder)>;

// The names pages use, in the order the reference lists them.
const std::vector<std::string_view>& base_folder_names();

// The absolute path of the folder called `name`. Fails for an unknown name (listing the known
// ones) and when the system does not know the folder.
Result<std::string> base_folder_path(std::string_view name, std::string_view identifier,
                                     const FolderLookup& lookup, PathStyle style);

}  // namespace quillora::shell::families
