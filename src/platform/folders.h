// Per-user folders as the operating system names them.
//
// Linux follows the XDG base-directory and user-dirs conventions; Windows asks the shell for
// its known folders. Each function returns nothing when the system cannot say.
#pragma once

#include <optional>
#include <string>

namespace quillora::platform {

// The separator this platform puts between path components.
extern const char kPathSeparator;

// The per-user local application data folder: $XDG_DATA_HOME, else ~/.local/share;
// LocalAppData on Windows.
std::optional<std::string> local_data_folder();

}  // namespace quillora::platform
