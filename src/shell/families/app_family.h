// Family `app`: the application's identity and the shell's own version.
#pragma once

#include <string_view>

namespace quillora::shell::families {

// The version of the shell (Nib) itself, answered by plugin:app|shell_version. It changes when
// the shell's operations or their arguments and results change, not with the application.
inline constexpr std::string_view kShellVersion = "1.0.0";

}  // namespace quillora::shell::families
