// Window icons from the settings' RGBA pictures. Internal to src/shell/win.
#pragma once

#include <windows.h>

#include "settings/app_settings.h"

namespace quillora::shell::win {

// A 32-bit icon with the picture's alpha; null when the system cannot make one. The caller
// destroys it with DestroyIcon.
HICON make_icon(const settings::IconImage& image);

}  // namespace quillora::shell::win
